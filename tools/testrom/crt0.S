/* Vector table, start-up and interrupt entry of the board test program. */
#include "layout.h"

	.section .vectors,"a"
	.long	__stack_top		/* 0: supervisor stack */
	.long	_start			/* 1: reset */
	.rept	13
	.long	_unexpected		/* 2-14: bus, address, illegal, ... */
	.endr
	.long	_irq1			/* 15: uninitialised interrupt */
	.rept	9
	.long	_unexpected		/* 16-24: reserved, spurious */
	.endr
	.long	_irq1			/* 25: level 1, the board's only interrupt */
	.rept	230
	.long	_unexpected
	.endr

	.text
	.globl	_start
_start:
	move.w	#0x2700,%sr
	lea	__stack_top,%sp
	/* Copy initialised data from ROM, clear the rest. */
	lea	__data_load,%a0
	lea	__data_start,%a1
	lea	__data_end,%a2
1:	cmp.l	%a2,%a1
	bcc.s	2f
	move.w	(%a0)+,(%a1)+
	bra.s	1b
2:	lea	__bss_end,%a2
3:	cmp.l	%a2,%a1
	bcc.s	4f
	clr.w	(%a1)+
	bra.s	3b
4:	jsr	main
5:	stop	#0x2700
	bra.s	5b

/* Level 1: vertical blank or the sound chip; the C side tells them apart. */
	.globl	_irq1
_irq1:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	jsr	irq_level1
	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte

/* Any other exception: report it and halt. */
_unexpected:
	move.w	#0x2700,%sr
	move.l	#SIG_FAIL,MB_SIGNATURE
	tst.l	MB_FAIL_CODE
	bne.s	6f
	move.l	#0xEEEE,MB_FAIL_CODE
6:	stop	#0x2700
	bra.s	6b

	.section .note.GNU-stack,"",@progbits
	.text

/* 32-bit multiply for the compiler, from three 16-bit MULUs. */
	.globl	__mulsi3
__mulsi3:
	move.l	%d2,-(%sp)
	move.w	8(%sp),%d1		/* high word of a */
	mulu.w	14(%sp),%d1		/* times low word of b */
	move.w	12(%sp),%d2		/* high word of b */
	mulu.w	10(%sp),%d2		/* times low word of a */
	add.w	%d2,%d1
	swap	%d1
	clr.w	%d1
	move.w	10(%sp),%d0
	mulu.w	14(%sp),%d0
	add.l	%d1,%d0
	move.l	(%sp)+,%d2
	rts

/* Binary-coded decimal on longs: *dst += *src, *dst -= *src. */
	.globl	bcd_add_long
bcd_add_long:
	move.l	4(%sp),%a1		/* dst */
	move.l	8(%sp),%a0		/* src */
	addq.l	#4,%a0
	addq.l	#4,%a1
	move.w	#0,%ccr
	abcd	-(%a0),-(%a1)
	abcd	-(%a0),-(%a1)
	abcd	-(%a0),-(%a1)
	abcd	-(%a0),-(%a1)
	rts

	.globl	bcd_sub_long
bcd_sub_long:
	move.l	4(%sp),%a1
	move.l	8(%sp),%a0
	addq.l	#4,%a0
	addq.l	#4,%a1
	move.w	#0,%ccr
	sbcd	-(%a0),-(%a1)
	sbcd	-(%a0),-(%a1)
	sbcd	-(%a0),-(%a1)
	sbcd	-(%a0),-(%a1)
	rts

/* 0 - the byte in decimal, with no borrow in: nbcd. Returns the result. */
	.globl	bcd_negate_byte
bcd_negate_byte:
	move.l	4(%sp),%d0
	move.w	#0,%ccr
	nbcd	%d0
	and.l	#0xFF,%d0
	rts

/* Unsigned 32/16 division: (remainder << 16) | quotient, as DIVU gives it;
   0xFFFFFFFF when the quotient does not fit. */
	.globl	divu_pair
divu_pair:
	move.l	4(%sp),%d0
	move.l	8(%sp),%d1
	divu.w	%d1,%d0
	bvc.s	7f
	moveq	#-1,%d0
7:	rts

	.globl	divs_pair
divs_pair:
	move.l	4(%sp),%d0
	move.l	8(%sp),%d1
	divs.w	%d1,%d0
	bvc.s	8f
	moveq	#-1,%d0
8:	rts

/* Wait for the next vertical blank without losing one that comes just
   before the STOP: check with interrupts masked, STOP unmasks atomically. */
	.globl	wait_frame
wait_frame:
	move.l	4(%sp),%d0		/* frame count seen last */
9:	ori.w	#0x0700,%sr
	cmp.l	MB_FRAME,%d0
	bne.s	10f
	stop	#0x2000
	bra.s	9b
10:	andi.w	#0xF8FF,%sr
	move.l	MB_FRAME,%d0
	rts

/* Never run: a routine at a fixed address for the translation manifest of
   this program (tools/testrom/manifest.py). It is entered only where the
   manifest forces an entry, leaves one instruction to the interpreter in
   each form, and its last instruction of the page at 0x002000 ends in the
   next page. The linker places it at 0x3ff4 so that instruction starts at
   0x3ffe. */
	.section .manifest_code,"ax"
	.globl	tr_forced_entry
tr_forced_entry:
	moveq	#3,%d0
	.globl	tr_call_form
tr_call_form:
	addq.w	#1,%d0
	.globl	tr_after_call
tr_after_call:
	addq.w	#2,%d0
	.globl	tr_tail_form
tr_tail_form:
	move.w	%d0,%d1
	.globl	tr_after_tail
tr_after_tail:
	lsl.w	#1,%d1
	.globl	tr_run_off
tr_run_off:			/* listed as no entry */
	move.l	#0x01020304,%d2
	.globl	tr_next_page
tr_next_page:
	add.l	%d2,%d1
	rts
