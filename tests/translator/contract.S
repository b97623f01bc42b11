/* Small routines at fixed addresses, each showing one rule that translated
   pages follow. The vector table points at every routine so the translator
   finds them all; the tests enter them at the addresses in contract.h. */
#include "contract.h"

	.text
	.org	0
	.long	0x00110000		/* supervisor stack */
	.long	R_RESET
	.long	R_UNEXPECTED, R_UNEXPECTED, R_UNEXPECTED
	.long	R_DIV_HANDLER		/* 5: division by zero */
	.long	R_UNEXPECTED, R_UNEXPECTED, R_UNEXPECTED, R_UNEXPECTED
	.long	R_LINE_HANDLER		/* 10: line A */
	.long	R_LINE_HANDLER		/* 11: line F */
	.rept	20
	.long	R_UNEXPECTED
	.endr
	.rept	16
	.long	R_TRAP_HANDLER		/* 32-47: TRAP #n */
	.endr
	/* 48 on: the routines, as seeds for the translator */
	.long	R_FLAGS, R_MULU, R_POLL, R_ACK, R_JSR_A7, R_RUNOFF, R_BCC_NEXT, R_TAIL
	.long	R_CALL, R_DIV, R_RTS, R_ROMWRITE, R_BSR, R_TABLE, R_ODD, R_MOVEM
	.long	R_DBF, R_SHIFT, R_TRAP, R_BCCW, R_LINEF, R_LATER, R_SELF

	.org	R_RESET
	move.w	#0x2700,%sr
1:	stop	#0x2700
	bra.s	1b

	.org	R_UNEXPECTED
	stop	#0x2700
	bra.s	R_UNEXPECTED

	.org	R_DIV_HANDLER
	addq.l	#1,%d7
	rte

	.org	R_TRAP_HANDLER
	addq.l	#2,%d7
	rte

	.org	R_LINE_HANDLER
	addq.l	#3,%d7
	rte

	/* Condition codes left for the caller's branch. */
	.org	R_FLAGS
	cmp.w	%d1,%d0
	rts

	/* Data-dependent cycles. */
	.org	R_MULU
	mulu.w	%d1,%d0
	muls.w	%d2,%d3
	lsl.l	%d4,%d5
	rts

	/* A RAM flag polled in a loop inside the page. */
	.org	R_POLL
R_POLL_HEAD = .
	tst.w	0x100010
	beq.s	R_POLL_HEAD
	rts

	/* Reading the acknowledge register sets the deadline to 0. */
	.org	R_ACK
	move.w	0x800004,%d2
	addq.w	#1,%d3
	bra.w	2f
2:	addq.w	#1,%d4
	bra.w	3f
3:	rts

	/* The target is taken before the push. */
	.org	R_JSR_A7
	jsr	4(%sp)

	/* Tail form: a status-register write ends the page's run. */
	.org	R_TAIL
	addq.w	#1,%d0
	move.w	#0x2000,%sr
	addq.w	#1,%d0
	rts

	/* Call and compare: X-reading instructions in the middle of a block. */
	.org	R_CALL
	moveq	#5,%d0
	abcd	%d1,%d2
	addx.l	%d3,%d4
	addq.w	#1,%d0
	rts

	/* Division by zero raised inside call and compare. */
	.org	R_DIV
	moveq	#0,%d1
	divu.w	%d1,%d0
	addq.w	#1,%d0
	rts

	.org	R_RTS
	rts

	/* Writes to ROM reach the bus, which drops them. */
	.org	R_ROMWRITE
	move.w	%d0,0x000600
	move.b	%d0,0x000601
	move.l	%d0,0x000604
	rts

	/* A call inside the page chains to the routine and its return. */
	.org	R_BSR
	bsr.s	4f
	addq.w	#1,%d0
	rts
4:	addq.w	#2,%d0
	rts

	/* A jump through a table with an index the translator cannot bound. */
	.org	R_TABLE
	add.w	%d0,%d0
	move.w	5f(%pc,%d0.w),%d0
	jmp	5f(%pc,%d0.w)
5:	.word	6f-5b, 7f-5b
6:	moveq	#1,%d1
	rts
7:	moveq	#2,%d1
	rts

	/* Word and long accesses through registers (odd, edge of RAM). */
	.org	R_ODD
	move.w	(%a0),%d0
	move.l	(%a1),%d1
	move.l	%d2,(%a2)
	move.w	%d3,(%a3)
	move.b	%d4,(%a4)
	move.l	(%a5),%d5
	rts

	/* Register lists both ways. */
	.org	R_MOVEM
	movem.l	%d0-%d7/%a0-%a6,-(%sp)
	moveq	#0,%d0
	movem.l	(%sp)+,%d0-%d7/%a0-%a6
	rts

	/* Counted loop. */
	.org	R_DBF
8:	addq.l	#1,%d1
	dbf	%d0,8b
	rts

	.org	R_SHIFT
	asr.w	#3,%d0
	lsr.l	%d1,%d2
	rol.b	#1,%d3
	rts

	.org	R_TRAP
	trap	#3
	addq.w	#1,%d0
	rts

	/* A line-F word in the middle of a block (a coprocessor branch on later models). */
	.org	R_LINEF
	addq.w	#1,%d0
	.word	0xf0cf, 0xec24, 0x62c3
	rts

	/* An instruction of later models (MOVEC): illegal here. */
	.org	R_LATER
	addq.w	#1,%d0
	.word	0x4e7a, 0x0801
	rts

	/* A register stored through itself: the value is taken before the step. */
	.org	R_SELF
	move.w	%a3,-(%a3)
	move.l	%a2,-(%a2)
	move.l	%a1,(%a1)+
	rts

	/* Word branches both ways. */
	.org	R_BCCW
	cmp.l	%d0,%d1
	bne.w	9f
	moveq	#1,%d2
	rts
9:	moveq	#2,%d2
	rts

	/* Straight-line code running into the next page. */
	.org	R_RUNOFF
	addq.w	#1,%d0
	addq.w	#1,%d0
	addq.w	#1,%d0
	/* 0x002000 */
	addq.w	#1,%d1
	rts

	/* A conditional branch whose fall-through starts the next page. */
	.org	R_BCC_NEXT
	tst.w	%d0
	beq.s	R_BCC_NEXT
	/* 0x004000 */
	addq.w	#1,%d1
	rts

