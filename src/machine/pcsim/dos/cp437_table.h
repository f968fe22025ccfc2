// Every character's code page 437 form as the build machine's C library
// gives it (iconv to `CP437//TRANSLIT` in the C.UTF-8 locale): `é` 0x82,
// `“` `"`, `€` `EUR`, `©` `(C)`, a zero-width one nothing, `?` where
// there is none. Generated at build time for the page, whose C library
// cannot transliterate, so that it types what the Linux build types.
#pragma once

#include <string_view>

namespace pcsim::dos {

std::string_view Cp437Form(char32_t code_point);

}  // namespace pcsim::dos
