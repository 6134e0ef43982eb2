#pragma once
// The one reading of a number that the user gives: a command-line option or
// operand, a field of a window. Whole numbers only, in plain decimal: an
// optional sign and digits, with spaces around them allowed. "4.5", "1e3",
// "0x10", "3,5" or an empty text are not whole numbers; nothing is rounded.
#include <cstdint>
#include <string_view>

namespace ferovia {

// The value of text, from low to high. Throws UserError naming what (the
// option, operand or field, e.g. "Option --port") and the accepted range:
//   "<what> : le champ est vide ; écrivez un nombre entier de <low> à <high>."
//   "<what> : « <text> » n'est pas un nombre entier (<low> à <high>)."
//   "<what> : <text> doit être compris entre <low> et <high>."
// (with the non-breaking spaces of Errors.h).
int wholeNumberFromText(std::string_view text, std::string_view what, int low, int high);

// The same over every 16-bit value, -32768 to 32767.
int16_t int16FromText(std::string_view text, std::string_view what);

}  // namespace ferovia
