/* Program ROM from 0, work RAM from 0x100000 (its first 256 bytes are the
   mailbox), stack at the top of work RAM. */
OUTPUT_FORMAT("elf32-m68k")
ENTRY(_start)

MEMORY {
    rom (rx) : ORIGIN = 0x000000, LENGTH = 0x100000
    ram (rw) : ORIGIN = 0x100100, LENGTH = 0x00DF00
}

__stack_top = 0x110000;

SECTIONS {
    .vectors 0x000000 : { KEEP(*(.vectors)) } > rom
    .text : { *(.text .text.*) } > rom
    .rodata : { *(.rodata .rodata.*) . = ALIGN(4); } > rom
    .data : {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > ram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram
    /* After .data, so the data image keeps its place in ROM. */
    .manifest_code 0x3ff4 : { KEEP(*(.manifest_code)) } > rom
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}
