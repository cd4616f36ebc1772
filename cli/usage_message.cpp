// SPDX-License-Identifier: MIT
#include "usage_message.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace quenvale {
namespace {

// Levenshtein distance, for suggesting the option that was meant.
std::size_t edit_distance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The long option nearest to `typed`, when it is near enough to be a typo.
std::string nearest_option(const CLI::App &app, const std::string &typed) {
    const std::string bare = typed.substr(0, typed.find('='));
    std::string best;
    std::size_t best_distance = 3;
    for (const CLI::Option *option : app.get_options())
        for (const std::string &name : option->get_lnames()) {
            const std::size_t distance = edit_distance(bare, "--" + name);
            if (distance < best_distance) best_distance = distance, best = "--" + name;
        }
    return best;
}

// CLI11's words for an option given too often, without its value, or with
// a value outside its range ("--plot: At Most 1 required but received 2",
// "--delay: 1 required INT missing", "--block: Value abc not in range 1 to
// 8"), said as the command says everything else.
std::string in_own_words(const std::string &what) {
    static const std::regex too_often(R"(^(-[^:]*): At Most 1 required but received (\d+)$)");
    static const std::regex missing(R"(^(-[^:]*): \d+ required .* missing$)");
    static const std::regex out_of_range(R"(^(-[^:]*): Value (.*) not in range (\S+) to (\S+)$)");
    std::smatch match;
    if (std::regex_match(what, match, too_often))
        return match.str(1) + " is given " + match.str(2) + " times; give it once";
    if (std::regex_match(what, match, missing)) return match.str(1) + " needs a value after it";
    if (std::regex_match(what, match, out_of_range))
        return match.str(1) + ": \"" + match.str(2) + "\" is not a whole number from " + match.str(3) + " to " +
               match.str(4);
    return what;
}

} // namespace

std::string explained(const CLI::App &app, const CLI::ParseError &error) {
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        // The only extras are options, since the file list takes every other argument.
        for (const std::string &argument : app.remaining()) {
            if (argument.size() < 2 || argument[0] != '-') continue;
            const std::string meant = nearest_option(app, argument);
            return "unknown option " + argument + (meant.empty() ? "" : "; did you mean " + meant + "?");
        }
    }
    return in_own_words(error.what());
}

} // namespace quenvale
