/* The board test program's fixed layout: shared by the 68000 program, the
   ROM set packer (which reads the simple "#define NAME value" lines) and the
   end-to-end tests. Keep every value a plain decimal or hex number. */
#ifndef TESTROM_LAYOUT_H
#define TESTROM_LAYOUT_H

/* Mailbox in work RAM: what the program reports to whoever watches it. */
#define MB_SIGNATURE 0x100000    /* long: SIG_PASS, SIG_FAIL, 0 while booting */
#define MB_FRAME 0x100004        /* long: vertical-blank interrupts taken */
#define MB_FAIL_CODE 0x100008    /* long: first failed check, 0 when none */
#define MB_SOUND_IRQS 0x10000C   /* long: interrupts that found voice-end bits */
#define MB_SOUND_STATUS 0x100010 /* long: voice-end bits seen, ORed */
#define MB_SOUND_ONLY 0x100014   /* long: interrupts taken without a vertical blank */
#define MB_PLAYER_X 0x100018     /* word: player 1 sprite position as drawn */
#define MB_PLAYER_Y 0x10001A
#define MB_PLAYER2_X 0x10001C
#define MB_PLAYER2_Y 0x10001E
#define MB_PLAY_COUNT 0x100020   /* word: play counter after this boot */
#define MB_EEPROM_STATUS 0x100022 /* word: 1 when the EEPROM was bad and rebuilt */
#define MB_HISCORE 0x100024      /* long BCD: best score of the table */
#define MB_SCORE 0x100028        /* long BCD: running score */
#define MB_INPUT0 0x10002C       /* word: port 0xB00000 as last read */
#define MB_INPUT1 0x10002E       /* word: port 0xB00002 as last read */
#define MB_WORK_SUM 0x100030     /* long: object list checksum of the frame */
#define MB_COLLISIONS 0x100034   /* long: object collisions of the frame */
#define MB_OVERRUNS 0x100038     /* long: frames whose work missed a vertical blank */
#define MB_GAME_FRAME 0x10003C   /* long: frames processed by the main loop */
#define MB_KEYONS 0x100040       /* long: key-ons made */
#define MB_CREDITS 0x100044      /* word: coins and service credits */
#define MB_TEST_FRAMES 0x100046  /* word: frames seen with the test switch on */
#define MB_STARTS 0x100048       /* word: start presses (score committed) */
#define MB_BG_SCROLL 0x10004A    /* word: background X scroll as drawn */
#define MB_ZOOM 0x10004C         /* word: zoom of the pulsing sprite as drawn */

#define SIG_PASS 0x50415353
#define SIG_FAIL 0x4641494C

/* Player sprites: start position and speed in pixels per frame. */
#define PLAYER_START_X 40
#define PLAYER_START_Y 120
#define PLAYER2_START_X 80
#define PLAYER2_START_Y 120
#define PLAYER_SPEED 2
#define PLAYER_COLOUR 1
#define PLAYER2_COLOUR 7

/* Sprite graphics codes (a code is 256 pens). */
#define SPR_PLAYER 16 /* 16x16: border pen 1, body pen 2, 2x2 marker pen 3 top left */
#define SPR_ENEMY 32  /* 32x32 */
#define SPR_QUAD 64   /* 32x32: quadrants pens 1 (top left), 2, 3, 4 (bottom right) */
#define QUAD_COLOUR 6
#define ENEMY_COLOUR 2

/* Palette words (bits 10-14 green, 5-9 red, 0-4 blue). */
#define PLAYER_RGB1 0x7FFF /* border */
#define PLAYER_RGB2 0x03E0 /* body */
#define PLAYER_RGB3 0x7FE0 /* marker */
#define QUAD_RGB1 0x7C00
#define QUAD_RGB2 0x03E0
#define QUAD_RGB3 0x001F
#define QUAD_RGB4 0x7FE0
#define TEXT_RGB 0x7FFF
#define WINDOW_RGB 0x294A

/* Fixed showcase sprites (whole-pixel positions). */
#define QUAD_PLAIN_X 200 /* unzoomed, priority 3 */
#define QUAD_PLAIN_Y 40
#define QUAD_ZOOM_X 200  /* zoom 128 both ways, flip X: covers 16x16 at x + 16 */
#define QUAD_ZOOM_Y 90
#define QUAD_LOW_X 196   /* priority 1, under the window */
#define QUAD_HIGH_X 248  /* priority 2, over the window */
#define QUAD_WIN_Y 160
#define QUAD_TEXT_X 240  /* priority 3, half under the block text */
#define QUAD_TEXT_Y 8
#define PULSE_X 100      /* zoom pulses with the frame */
#define PULSE_Y 40

/* Text layer (chip 1, 8x8 tiles, map cell = screen cell). */
#define TEXT_COLOUR 1    /* font pen 1 */
#define TEXT_PRIORITY 3
#define TILE_BLOCK 127   /* all pen 1 */
#define TILE_WINDOW 1    /* all pen 3 */
#define WINDOW_COLOUR 2
#define WINDOW_PRIORITY 1
#define WINDOW_COL 24    /* 12 x 4 cells */
#define WINDOW_ROW 20
#define BLOCK_COL 30     /* 4 block cells on row 2 */
#define BLOCK_ROW 2

/* Background layer (chip 0, 16x16 tiles): stripes of pen 1 and pen 2 one
   tile wide, scrolled one pixel per frame; line table word 0 adds
   WAVE_SHIFT on lines whose bit 3 is set; map rows from BG_HOLE_ROW on are
   empty and show the backdrop colour. */
#define WAVE_SHIFT 4
#define BG_HOLE_ROW 12
#define FADE_FRAMES 32
#define BG_PEN1_RGB 0x7C1F /* full colour of pen 1 (palette word) */
#define BG_PEN2_RGB 0x01EF

/* Samples in the sound ROM (byte addresses); source rate 22,050 Hz. */
#define SAMPLE_FNUM 127
#define SMP_BEEP_ADDR 0x001000   /* ADPCM one-shot, 1,000 Hz */
#define SMP_BEEP_SAMPLES 11025
#define SMP_BEEP_HZ 1000
#define SMP_TONE8_ADDR 0x010000  /* PCM8 one-shot, 500 Hz */
#define SMP_TONE8_SAMPLES 6615
#define SMP_TONE8_HZ 500
#define SMP_TONE16_ADDR 0x020000 /* PCM16 one-shot, 750 Hz */
#define SMP_TONE16_SAMPLES 6615
#define SMP_TONE16_HZ 750
#define SMP_LOOP_ADDR 0x030000   /* ADPCM, 245 Hz: intro then a loop of whole periods */
#define SMP_LOOP_INTRO 900
#define SMP_LOOP_BODY 3600
#define SMP_LOOP_HZ 245

/* Sound schedule (main-loop frames) and voices. */
#define LOOP_START_FRAME 10     /* voice 3, left only */
#define TONE8_FRAME 60          /* voice 2, right only */
#define VOICE_BEEP 0            /* button A of player 1 */
#define VOICE_TONE16 1          /* button B of player 1 */
#define VOICE_TONE8 2           /* fixed frame, and button A of player 2 */
#define VOICE_LOOP 3

/* EEPROM words. */
#define EE_MAGIC 0x5A42
#define EE_W_MAGIC 0
#define EE_W_PLAYS 1
#define EE_W_SCORES 2            /* 5 entries of two words, BCD, best first */
#define EE_SCORES 5
#define EE_W_CHECK 63            /* sum of words 0-62 */

/* Game work: objects updated and tested against each other every frame. */
#define OBJECTS 60
#define SPRITE_OBJECTS 32

#endif
