// French typography of the messages: the spaces that must not break.
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "base/FrenchText.h"

using namespace ferovia;

namespace {

// The non-breaking space written as ~ so that the table reads.
std::string shown(std::string text)
{
    for (std::size_t at = text.find("\u00A0"); at != std::string::npos; at = text.find("\u00A0", at)) {
        text.replace(at, 2, "~");
    }
    return text;
}

}  // namespace

TEST(FrenchText, SpacesBeforeHighPunctuationAndInsideGuillemetsDoNotBreak)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Le port : introuvable ; réessayez ! Branché ?", "Le port~: introuvable~; réessayez~! Branché~?"},
        {"Le fichier « f1.txt » est vide.", "Le fichier «~f1.txt~» est vide."},
        {"«  »", "«~~»"},
        {"« a »« b »", "«~a~»«~b~»"},
        // Only a space that is there becomes non-breaking: none is added.
        {"Error (-1): CommOpen - Port in use.", "Error (-1): CommOpen - Port in use."},
        {"«a» x:y", "«a» x:y"},
        // Two spaces: only the one next to the sign.
        {"a  : b", "a ~: b"},
        // A sign at the start has no space to take.
        {": début ? ; fin", ": début~?~; fin"},
        {"", ""},
        // Already set: unchanged.
        {"Le fichier «\u00A0f1.txt\u00A0»\u00A0: vide", "Le fichier «~f1.txt~»~: vide"},
        // A sign's bytes inside other UTF-8 characters are not mistaken.
        {"é :", "é~:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(frenchSpacing(c.text)), c.expected);
        EXPECT_EQ(frenchSpacing(frenchSpacing(c.text)), frenchSpacing(c.text));
    }
    EXPECT_EQ(shown(guillemets("f1.txt")), "«~f1.txt~»");
    EXPECT_EQ(shown(guillemets("")), "«~~»");
}

TEST(FrenchText, EveryUserErrorIsSetWhoeverComposedIt)
{
    EXPECT_EQ(shown(UserError("Le fichier « " + std::string("x.txt") + " » est vide : rien à lire.").what()),
              "Le fichier «~x.txt~» est vide~: rien à lire.");
}
