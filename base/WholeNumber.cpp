/*
 * Parses a whole number the user gives in stages, each with its own French message: spaces and
 * tabs around it are trimmed, the rest must be an optional sign and digits, and only then is it
 * converted to 64 bits and checked against the range.
 */
#include "base/WholeNumber.h"

#include <charconv>
#include <limits>
#include <string>

#include "base/Errors.h"

namespace ferovia {

namespace {

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot miss here, since a non-blank character was found.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string rangeOf(int low, int high)
{
    return "(" + std::to_string(low) + " à " + std::to_string(high) + ")";
}

}  // namespace

int wholeNumberFromText(std::string_view text, std::string_view what, int low, int high)
{
    const std::string_view number = trimmed(text);
    if (number.empty()) {
        throw UserError(std::string(what) + " : le champ est vide ; écrivez un nombre entier de " +
                        std::to_string(low) + " à " + std::to_string(high) + ".");
    }
    std::string_view digits = number;
    // A lone sign leaves digits empty, so "+" or "-" is reported as not a whole number.
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!whole) {
        throw UserError(std::string(what) + " : « " + std::string(text) + " » n'est pas un nombre entier " +
                        rangeOf(low, high) + ".");
    }
    // from_chars takes a minus sign but no plus sign. Digits past what 64
    // bits hold are out of range as well.
    std::string_view parsed = number.front() == '+' ? digits : number;
    long long value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // An overflow of long long, such as twenty digits, sets error and gets the range message, as
    // does "-5" when low is 0.
    if (error != std::errc() || value < low || value > high) {
        throw UserError(std::string(what) + " : " + std::string(number) + " doit être compris entre " +
                        std::to_string(low) + " et " + std::to_string(high) + ".");
    }
    // The range check keeps the value within int, since low and high are ints.
    return static_cast<int>(value);
}

int16_t int16FromText(std::string_view text, std::string_view what)
{
    return static_cast<int16_t>(
        wholeNumberFromText(text, what, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

}  // namespace ferovia
