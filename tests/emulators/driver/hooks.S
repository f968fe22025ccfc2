// Interrupt entries of the test driver. Each runs the driver's C++ code on
// a stack of its own (SS = DS = ES = the driver's segment, DF clear, the
// high half of ESP zero, as g++ -m16 code needs) and then chains to the
// handler it replaced, with every register of the interrupted program as
// it was.
//
//   INT 16h AH=00h/10h (wait for a key): OnKeyWait, which may put a
//           scripted key into the BIOS buffer, then the BIOS's own check
//           (AH=01h/11h) until the call finds a key it reports, which the
//           BIOS then hands over. A key the call drops (F12 for AH=00h)
//           makes the wait a new one: OnKeyWait again, as the simulated PC
//           sees it; with no key given, the wait idles until the next
//           interrupt (a timed key comes with the timer).
//   INT 1Ch (timer tick):                OnTimerTick.
//   INT 2Fh AX=160Ah (Windows version):  answered as a Windows host of
//           version windows_version (AX=0, BX=version, CX=3, enhanced
//           mode) when that word is not 0; otherwise passed on.
//
// key_given_in_wait: set by the C++ side when it puts a key into the buffer
// during a wait, cleared by OnKeyWait as each wait begins.
        .code16
        .text

// Runs `handler` on its own stack and comes back with every register as
// it was.
        .macro  CALL_ON_OWN_STACK handler, saved_ss, saved_esp, stack_top
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %ss, %cs:\saved_ss
        movl    %esp, %cs:\saved_esp
        movw    %cs, %ax
        movw    %ax, %ss
        movl    $\stack_top, %esp
        movw    %ax, %ds
        movw    %ax, %es
        cld
        calll   \handler
        movw    %cs:\saved_ss, %ss
        movl    %cs:\saved_esp, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        .endm

// The body of an entry that runs `handler` on its own stack and chains to
// the vector it replaced.
        .macro  RUN_ON_OWN_STACK handler, saved_ss, saved_esp, stack_top, old_vector
        CALL_ON_OWN_STACK \handler, \saved_ss, \saved_esp, \stack_top
        ljmpw   *%cs:\old_vector
        .endm

        .globl  Int16Entry
Int16Entry:
        cmpb    $0x00, %ah
        je      .Lkey_wait
        cmpb    $0x10, %ah
        je      .Lkey_wait
        ljmpw   *%cs:old_int16
.Lkey_wait:
        pushw   %ax                     // the call asked for, kept for the end
.Lnew_wait:
        CALL_ON_OWN_STACK OnKeyWait, .Lint16_saved_ss, .Lint16_saved_esp, .Lint16_stack_top
.Lcheck:
        popw    %ax
        pushw   %ax
        orb     $0x01, %ah              // 00h -> 01h, 10h -> 11h: the same call's check
        pushfw
        lcallw  *%cs:old_int16
        cli                             // the BIOS's check may return with IF set
        jnz     .Lkey_there
        cmpb    $0, %cs:key_given_in_wait
        jne     .Lnew_wait              // given, and dropped by the call
        sti
        hlt
        jmp     .Lcheck
.Lkey_there:
        popw    %ax
        ljmpw   *%cs:old_int16

        .globl  Int1CEntry
Int1CEntry:
        RUN_ON_OWN_STACK OnTimerTick, .Lint1c_saved_ss, .Lint1c_saved_esp, .Lint1c_stack_top, old_int1c

        .globl  Int2FEntry
Int2FEntry:
        cmpw    $0x160A, %ax
        jne     .Lpass_2f
        cmpw    $0, %cs:windows_version
        je      .Lpass_2f
        xorw    %ax, %ax
        movw    %cs:windows_version, %bx
        movw    $3, %cx
        iret
.Lpass_2f:
        ljmpw   *%cs:old_int2f

        .data
        .p2align 2
        .globl  old_int16, old_int1c, old_int2f, windows_version, key_given_in_wait
old_int16:      .long 0
old_int1c:      .long 0
old_int2f:      .long 0
windows_version: .word 0
key_given_in_wait: .byte 0
        .p2align 1
.Lint16_saved_ss: .word 0
.Lint1c_saved_ss: .word 0
.Lint16_saved_esp: .long 0
.Lint1c_saved_esp: .long 0

        .bss
        .p2align 2
        .space  2048
.Lint16_stack_top:
        .space  1024
.Lint1c_stack_top:
