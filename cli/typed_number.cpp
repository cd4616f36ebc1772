// SPDX-License-Identifier: MIT
#include "typed_number.h"

#include <cctype>
#include <charconv>

namespace quenvale {

// Parses typed whole numbers strictly, and offers a looser check that looks only at the first
// character during option parsing.
typed_integer read_typed_integer(const std::string &text) {
    const std::string digits = text.size() > 1 && text[0] == '+' ? text.substr(1) : text;
    typed_integer typed;
    // from_chars accepts a minus but no plus, hence the stripping above. On overflow it still
    // moves past all the digits, so "12abc" is not whole but twenty digits are.
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), typed.value);
    typed.whole = !digits.empty() && end == digits.data() + digits.size() &&
                  (status == std::errc() || status == std::errc::result_out_of_range);
    typed.out_of_range = typed.whole && status == std::errc::result_out_of_range;
    return typed;
}

CLI::Validator integer_syntax() {
    return CLI::Validator(
        [](std::string &text) {
            // Empty text passes here and is left to the later check.
            const bool number_like =
                text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+';
            return number_like ? std::string() : "\"" + text + "\" is not an integer";
        },
        "");
}

} // namespace quenvale
