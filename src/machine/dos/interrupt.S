// machine::Interrupt(uint8_t number, ServiceRegisters& regs) for real DOS.
//
// Called from g++ -m16 code with -mregparm=3: the number in AL, the address
// of the ten-word block (AX BX CX DX BP SI DI DS ES Flags) in EDX; the call
// is a 32-bit near call (calll/retl). EBX, ESI, EDI, EBP, DS and ES are the
// caller's and are given back as found, and so are SS:SP, which some
// services (EXEC on old DOS versions) do not keep; the saved SP of an outer
// call is kept on the stack, so calls may nest (from an interrupt handler).
//
// The interrupt number is patched into the INT instruction; the jump after
// the patch flushes the prefetch queue. The carry is set on entry, so that
// a service that leaves an unknown function alone reads as "not supported".
        .code16
        .text
        .globl  _ZN7machine9InterruptEhR16ServiceRegisters
_ZN7machine9InterruptEhR16ServiceRegisters:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movb    %al, .Lint_number
        jmp     .Lpatched
.Lpatched:
        movw    %dx, %bp
        pushw   %bp                 // the block, for the way back
        pushw   .Lsaved_sp          // an outer call's, should this one be nested
        movw    %sp, .Lsaved_sp
        movw    0(%bp), %ax
        movw    2(%bp), %bx
        movw    4(%bp), %cx
        movw    6(%bp), %dx
        movw    10(%bp), %si
        movw    12(%bp), %di
        pushw   14(%bp)             // DS
        pushw   16(%bp)             // ES
        movw    8(%bp), %bp
        popw    %es
        popw    %ds
        stc
        .byte   0xCD                // INT imm8
.Lint_number:
        .byte   0x21
        movw    %bp, %cs:.Lbp_out
        movw    %cs, %bp
        movw    %bp, %ss            // the next instruction runs uninterrupted
        movw    %cs:.Lsaved_sp, %sp
        pushfw
        pushw   %ds
        movw    %bp, %ds
        movw    %sp, %bp
        movw    6(%bp), %bp         // the block
        movw    %ax, 0(%bp)
        movw    %bx, 2(%bp)
        movw    %cx, 4(%bp)
        movw    %dx, 6(%bp)
        movw    %si, 10(%bp)
        movw    %di, 12(%bp)
        movw    %es, 16(%bp)
        popw    14(%bp)             // DS
        popw    18(%bp)             // Flags
        movw    .Lbp_out, %ax
        movw    %ax, 8(%bp)
        popw    .Lsaved_sp
        popw    %ax                 // the block
        movw    %ds, %ax
        movw    %ax, %es
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .data
        .p2align 1
.Lsaved_sp:
        .word   0
.Lbp_out:
        .word   0
