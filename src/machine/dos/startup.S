// Start-up code of a tiny-model DOS program (CS = DS = ES = SS = the PSP,
// code from offset 0100h, as the MZ header of tiny_mz.ld arranges).
//
// Until the processor is known to be a 386 only 8086 instructions run: on
// an older one the program says so and ends. Then it sets what the code of
// g++ -m16 takes for granted: DS = ES = SS, the direction flag clear and
// the high half of ESP zero; clears .bss, takes DOS's break handler
// (INT 23h) away from it, and calls DosStart with the segment of the
// program segment prefix.
        .code16
        .section .text.startup_entry,"ax",@progbits
        .globl  _start
_start:
        // An 8086/80186 keeps flags bits 12-15 set whatever is written.
        pushfw
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lnot_386
        // An 80286 in real mode keeps bits 12-14 (IOPL, NT) clear.
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lnot_386
        pushw   %cx
        popfw

        cld
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cli
        movw    %ax, %ss
        movl    $0xFFFC, %esp
        sti
        xorl    %ebp, %ebp

        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // Ctrl+C and Ctrl+Break: with BREAK=ON, DOS would end the program
        // at its next service call (through INT 23h) and leave the 30-row
        // screen behind. What a break does is the console's to decide, so
        // DOS's break handler only returns. DOS puts the old vector back
        // from the PSP when the program ends.
        movw    $0x2523, %ax
        movw    $.Lbreak_handler, %dx
        int     $0x21

        movw    %cs, %ax
        movzwl  %ax, %eax
        calll   DosStart
.Lhalt:
        hlt
        jmp     .Lhalt

.Lbreak_handler:
        iret

.Lnot_386:
        movw    $.Lneeds_386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

.Lneeds_386:
        .ascii  "This program needs a 386 or later.\r\n$"
