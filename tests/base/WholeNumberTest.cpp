// The one reading of a number the user gives.
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "base/WholeNumber.h"

using namespace ferovia;

namespace {

// The value, or the message of the refusal.
std::string outcome(const std::string& text, int low, int high)
{
    try {
        // Success is turned into its decimal text, so a value and a refusal message can be
        // compared as one string.
        return std::to_string(wholeNumberFromText(text, "Option --n", low, high));
    } catch (const UserError& e) {
        return e.what();
    }
}

}  // namespace

TEST(WholeNumber, TakesWholeNumbersOnlyAndSaysWhyNot)
{
    struct Case {
        const char* text;
        int low, high;
        const char* expected;
    };
    // Surrounding spaces or a tab, a plus sign and leading zeros are accepted, and "-0" gives 0. A
    // range refusal shows the trimmed number bare and is raised even for digits past any integer
    // type. A non-integer is refused without rounding and shown in guillemets with its range.
    // Blank input gets its own "champ est vide" message.
    const Case cases[] = {
        {"20", 1, 99, "20"},
        {"09", 1, 99, "9"},
        {"+5", 1, 99, "5"},
        {" 7 ", 1, 99, "7"},
        {"\t7", 1, 99, "7"},
        {"-3", -32768, 32767, "-3"},
        {"-0", -5, 5, "0"},
        // The edges of the range, and one past them.
        {"1", 1, 99, "1"},
        {"99", 1, 99, "99"},
        {"0", 1, 99, "Option --n\u00A0: 0 doit être compris entre 1 et 99."},
        {" 100 ", 1, 99, "Option --n\u00A0: 100 doit être compris entre 1 et 99."},
        {"-32768", -32768, 32767, "-32768"},
        {"32767", -32768, 32767, "32767"},
        {"-32769", -32768, 32767, "Option --n\u00A0: -32769 doit être compris entre -32768 et 32767."},
        {"32768", -32768, 32767, "Option --n\u00A0: 32768 doit être compris entre -32768 et 32767."},
        // Past what any integer type holds: still out of range.
        {"99999999999999999999999", 1, 99,
         "Option --n\u00A0: 99999999999999999999999 doit être compris entre 1 et 99."},
        {"-99999999999999999999999", 1, 99,
         "Option --n\u00A0: -99999999999999999999999 doit être compris entre 1 et 99."},
        // Not whole numbers: nothing is rounded.
        {"4.5", 1, 99, "Option --n\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"2.5", 1, 99, "Option --n\u00A0: «\u00A02.5\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"4.0", 1, 99, "Option --n\u00A0: «\u00A04.0\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"1e3", 1, 9999, "Option --n\u00A0: «\u00A01e3\u00A0» n'est pas un nombre entier (1 à 9999)."},
        // An empty field is told as such, not as «  ».
        {"", 1, 99, "Option --n\u00A0: le champ est vide\u00A0; écrivez un nombre entier de 1 à 99."},
        {"  ", 1, 99, "Option --n\u00A0: le champ est vide\u00A0; écrivez un nombre entier de 1 à 99."},
        {"\t", -5, 5, "Option --n\u00A0: le champ est vide\u00A0; écrivez un nombre entier de -5 à 5."},
        {"abc", 1, 99, "Option --n\u00A0: «\u00A0abc\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"3,5", 1, 99, "Option --n\u00A0: «\u00A03,5\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"COM4", 1, 99, "Option --n\u00A0: «\u00A0COM4\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"0x10", 1, 99, "Option --n\u00A0: «\u00A00x10\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"1 2", 1, 99, "Option --n\u00A0: «\u00A01 2\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"-", 1, 99, "Option --n\u00A0: «\u00A0-\u00A0» n'est pas un nombre entier (1 à 99)."},
        {"- 5", -9, 9, "Option --n\u00A0: «\u00A0- 5\u00A0» n'est pas un nombre entier (-9 à 9)."},
        {"+-5", -9, 9, "Option --n\u00A0: «\u00A0+-5\u00A0» n'est pas un nombre entier (-9 à 9)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("«\u00A0") + c.text + "\u00A0»");
        EXPECT_EQ(outcome(c.text, c.low, c.high), c.expected);
    }
    // int16FromText checks the whole int16 range, so 40000 is refused.
    EXPECT_EQ(int16FromText("-32768", "Option --n"), -32768);
    EXPECT_THROW(int16FromText("40000", "Option --n"), UserError);
}
