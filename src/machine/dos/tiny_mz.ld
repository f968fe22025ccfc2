/* A tiny-model DOS program as an MZ executable without relocations.
 *
 * The file is the 32-byte header followed by the image. DOS loads the
 * image at PSP+10h:0000, so with CS = SS = FFF0h (relative to that) and
 * IP = 0100h the code runs at PSP:0100h, as a .COM program would, with
 * everything linked at offsets from 0100h. Minimum = maximum extra
 * paragraphs, so the program gets exactly its 64 KB (PSP included) and the
 * rest of memory stays free. The stack starts at FFFEh, above .bss.
 */
OUTPUT_FORMAT("binary")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100 - 0x20;
  .header : {
    SHORT(0x5A4D)                       /* "MZ" */
    SHORT(__file_size % 512)            /* bytes in the last page */
    SHORT((__file_size + 511) / 512)    /* pages of 512 bytes */
    SHORT(0)                            /* relocations */
    SHORT(2)                            /* header size in paragraphs */
    SHORT(__extra_paragraphs)           /* minimum extra paragraphs */
    SHORT(__extra_paragraphs)           /* maximum extra paragraphs */
    SHORT(0xFFF0)                       /* SS, relative to the image */
    SHORT(0xFFFE)                       /* SP */
    SHORT(0)                            /* checksum */
    SHORT(0x0100)                       /* IP */
    SHORT(0xFFF0)                       /* CS, relative to the image */
    SHORT(0x001C)                       /* relocation table offset */
    SHORT(0)                            /* overlay number */
    LONG(0)                             /* pad to 32 bytes */
  }
  .text 0x100 : {
    KEEP(*(.text.startup_entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.* .data.rel.ro .data.rel.ro.*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.debug*) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt) }
}

__file_size = __image_end - (0x100 - 0x20);
__extra_paragraphs = 0x1000 - 0x10 - ((__image_end - 0x100 + 15) / 16);
ASSERT(__bss_end <= 0xF000, "code, data and .bss must leave 4 KB of stack in the 64 KB segment")
