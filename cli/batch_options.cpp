// SPDX-License-Identifier: MIT
#include "batch_options.h"

#include "errors.h"
#include "parameter_table.h"
#include "typed_number.h"

#include <algorithm>
#include <cstdio>

namespace quenvale {
namespace {

// "fold, grainy, ...": every preset's name.
std::string preset_names() {
    // The separator goes in front of each name but the first, so the list has no trailing comma.
    std::string names;
    for (const preset_info &preset : preset_table) names += (names.empty() ? "" : ", ") + std::string(preset.name);
    return names;
}

// --jobs as typed: a whole number within 1..max_jobs.
int checked_jobs(const std::string &text) {
    // The text is kept as typed so that the message can quote it. The range test precedes the
    // cast, which therefore narrows only values from 1 to max_jobs.
    const typed_integer typed = read_typed_integer(text);
    if (!typed.whole || typed.out_of_range || typed.value < 1 || typed.value > max_jobs)
        throw CLI::ValidationError("--jobs: \"" + text + "\" is not a whole number from 1 to " +
                                   std::to_string(max_jobs));
    return static_cast<int>(typed.value);
}

} // namespace

// Binds the options to fields of `options`, which must outlive the parsing of `app`. --jobs is
// stored as text and checked later in place_files. The --presets option is returned to the caller.
CLI::Option *add_batch_and_preset_options(CLI::App &app, command_options &options) {
    app.add_option("-p,--preset", options.preset,
                   "start from this preset instead of the defaults; options given override it")
        ->option_text("NAME");
    app.add_option("--output-dir", options.output_dir,
                   "process every INPUT into DIR under its own name (DIR and its parents are made if missing)")
        ->option_text("DIR");
    app.add_option("-j,--jobs", options.jobs_text,
                   "files processed at once with --output-dir, 1 to " + std::to_string(max_jobs) +
                       " (default: one per processor; fewer when the limit of open files allows fewer)")
        ->option_text("N");
    return app.add_flag("--presets", options.list_presets, "print the presets with their values and exit")
        ->option_text(" ");
}

// Sorts the positional names into the fields of the chosen mode: listing or demo, many files into
// a folder, or one INPUT and one OUTPUT. It relies on app.count(), so it must run after parsing.
// Misuse is thrown as a ValidationError.
void place_files(const CLI::App &app, const std::vector<std::string> &files, command_options &options) {
    // The count separates an empty name that was typed from an option not given; checked_preset
    // treats an empty name as no preset.
    if (app.count("--preset") > 0 && options.preset.empty())
        throw CLI::ValidationError("--preset: give a preset's name; there are " + preset_names());
    if (options.list_parameters || options.list_presets || options.demo_folder) {
        if (options.output_dir)
            throw CLI::ValidationError("--output-dir goes with INPUT files, not with --demo, --params or --presets");
        return;
    }
    if (options.output_dir) {
        if (app.count("--plot") > 0)
            throw CLI::ValidationError("--plot draws one file's picture; it does not go with --output-dir");
        if (files.empty())
            throw CLI::ValidationError("--output-dir " + *options.output_dir +
                                       ": give the INPUT files to process into it");
        if (std::find(files.begin(), files.end(), "") != files.end())
            throw CLI::ValidationError("--output-dir " + *options.output_dir + ": an INPUT is an empty name");
        // Outputs in the folder are named after their inputs, and standard input has no name to
        // take.
        if (std::find(files.begin(), files.end(), "-") != files.end())
            throw CLI::ValidationError("-: standard input does not go with --output-dir; give files");
        options.inputs = files;
        // Without --jobs, options.jobs keeps the value it already had.
        if (app.count("--jobs") > 0) options.jobs = checked_jobs(options.jobs_text);
        return;
    }
    // The folder mode has returned by now, so a --jobs seen here has no batch to apply to.
    if (app.count("--jobs") > 0) throw CLI::ValidationError("--jobs goes with --output-dir");
    // The count is settled before any name is examined, so files[0] and files[1] exist in the
    // checks below. Three names "a b c" are refused with "c" as the one too many.
    if (files.empty()) throw CLI::ValidationError("INPUT and OUTPUT are both needed");
    if (files.size() == 1) throw CLI::ValidationError("OUTPUT is missing after INPUT " + files[0]);
    if (files.size() > 2)
        throw CLI::ValidationError("\"" + files[2] + "\" is one file too many after INPUT " + files[0] +
                                   " and OUTPUT " + files[1] + "; to process several files give --output-dir DIR");
    if (files[0].empty() || files[1].empty())
        throw CLI::ValidationError(std::string("INPUT and OUTPUT are both needed; ") +
                                   (files[0].empty() ? "INPUT" : "OUTPUT") + " is an empty name");
    options.input = files[0];
    options.output = files[1];
}

// Returns null when no preset was asked for, while an unknown name throws.
const preset_info *checked_preset(const std::string &name, const parameter_ranges &ranges) {
    if (name.empty()) return nullptr;
    const preset_info *preset = find_preset(name);
    if (preset == nullptr) throw usage_error("--preset " + name + ": no such preset; there are " + preset_names());
    // The presets are fixed in a table but the ranges come from the loaded library, so a preset
    // may not fit it. Values, ranges and parameter_table share one index, and both ends of a range
    // are allowed.
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        if (preset->values[i] < ranges.minimum[i] || preset->values[i] > ranges.maximum[i])
            throw usage_error("--preset " + name + ": its " + parameter_table[i].symbol + " " +
                              std::to_string(preset->values[i]) + " lies outside the loaded library's range " +
                              std::to_string(ranges.minimum[i]) + ".." + std::to_string(ranges.maximum[i]));
    return preset;
}

std::string preset_listing() {
    // The field widths below follow these headings: 5 for "delay", 4 for "gain", 5 for "level", 8
    // for "feedback", 6 for "offset". Change the two together.
    std::string listing = "preset       delay gain level feedback offset  sound\n";
    for (const preset_info &preset : preset_table) {
        const auto &v = preset.values;
        char line[256];
        // snprintf stops at 255 characters, so name, numbers, description and the closing newline
        // must fit within that.
        std::snprintf(line, sizeof line, "%-12s %5d %4d %5d %8d %6d  %s\n", preset.name, v[0], v[1], v[2], v[3], v[4],
                      preset.description);
        listing += line;
    }
    return listing;
}

} // namespace quenvale
