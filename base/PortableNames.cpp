/*
 * Checks a file name first for bytes Windows forbids, then for a device name, then for a trailing
 * dot or space. It returns the French message of the first fault found, or an empty string.
 */
#include "base/PortableNames.h"

#include <array>
#include <cctype>

#include "base/FrenchText.h"

namespace ferovia {

namespace {

bool isDeviceName(std::string_view name)
{
    // The part before the first dot, without the spaces Windows drops at its end.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : kPlain) {
        if (upper == device) return true;
    }
    // Only one digit from 1 to 9 counts here: "COM10" and "COM0" are not taken as devices.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace

std::string windowsNameFault(std::string_view name)
{
    for (char c : name) {
        // The cast to unsigned char keeps the bytes of UTF-8 letters (0x80 and above) out of the
        // control range.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return "Windows refuse les caractères de contrôle dans un nom de fichier";
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            return "Windows refuse " + guillemets(std::string(1, c)) +
                   " dans un nom de fichier (ni < > : \" / \\ | ? *)";
        }
    }
    if (isDeviceName(name)) {
        return guillemets(name.substr(0, name.find('.'))) +
               " est sous Windows le nom d'un périphérique (CON, PRN, AUX, NUL, COM1 à COM9, LPT1 à LPT9)";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return "Windows ôte le point ou l'espace qui termine un nom de fichier";
    }
    return "";
}

}  // namespace ferovia
