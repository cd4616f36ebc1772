// SPDX-License-Identifier: MIT
#include "options.h"

#include "batch_options.h"
#include "errors.h"
#include "interrupt.h"
#include "output/output_types.h"
#include "parameter_table.h"
#include "parameter_options.h"
#include "preset_table.h"
#include "standard_output.h"
#include "typed_number.h"
#include "usage_message.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace quenvale {
namespace {

// Large enough for any use, small enough that the block buffer stays modest.
constexpr int max_block_frames = 1 << 20;

// Minimum 0 and maximum 100 read as "0..100" in the error messages.
std::string range_text(const parameter_ranges &ranges, int index) {
    return std::to_string(ranges.minimum[index]) + ".." + std::to_string(ranges.maximum[index]);
}

// Ignores case: "wave.PNG" yields ".PNG", then ".png". A file called just ".png" has no extension
// for std::filesystem and is refused, as is an empty name.
bool names_a_png(const std::string &name) {
    std::string extension = std::filesystem::path(name).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png";
}

// The usage line shows both forms; CLI11 would show one list of files.
class usage_formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App *, std::string) const override {
        return "Usage: quenvale [OPTIONS] INPUT OUTPUT\n"
               "       quenvale [OPTIONS] INPUT... --output-dir DIR\n"
               "       quenvale [OPTIONS] --demo [DIR]\n";
    }
};

// --help and --version, checked like every other output.
int print_help_or_version(const CLI::App &app, const CLI::ParseError &request) {
    // CLI11 prints into these strings instead of the real streams, so the text can go out through
    // write_standard_output, which notices a failed write.
    std::ostringstream text, unused;
    app.exit(request, text, unused);
    try {
        write_standard_output(text.str());
    } catch (const reader_gone &) {
        die_by_signal(SIGPIPE);
    } catch (const std::runtime_error &error) {
        std::cerr << "quenvale: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Declares the options, lets CLI11 parse them, then makes the checks CLI11 cannot express. An
// empty result means carry on with `options`; a value is the exit status of a finished command.
// Parameter values are only checked for syntax here, since their ranges are known once the library
// is loaded.
std::optional<int> parse_command_line(int argc, char **argv, command_options &options) {
    CLI::App app{"Applies the Quenvale effect to audio files and writes the results as 16-bit stereo.", "quenvale"};
    app.formatter(std::make_shared<usage_formatter>());
    app.footer(
        "The output format follows OUTPUT's extension (WAV when unknown), or --type. INPUT and OUTPUT may be the\n"
        "same file. \"-\" reads standard input or writes standard output. A regular OUTPUT (or the file a\n"
        "symbolic link points to) is replaced only when complete; a device or FIFO receives the stream in place,\n"
        "and /dev/stdout, /dev/fd/N and the like are written through as \"-\" is.\n"
        "With --output-dir each INPUT goes into DIR under its own name, with the extension --type names, else\n"
        "its own where that format can be written, else .wav; the exit status is 1 if any file failed.\n"
        "Exit status: 0 done, 2 usage or parameter error, 1 any other failure; an interrupted run (SIGINT,\n"
        "SIGTERM, SIGHUP, SIGQUIT) ends by that signal, which a shell shows as 128 + its number (130 for Ctrl-C).");
    app.set_version_flag("-V,--version", "quenvale " PROJECT_VERSION);

    // option_text keeps the help free of CLI11's "Excludes:" lists; the
    // descriptions say what goes together.
    std::vector<std::string> files;
    CLI::Option *input = app.add_option("INPUT OUTPUT", files,
                                        "audio file to read (any format libsndfile reads) and file to write, - for "
                                        "standard input and output; with --output-dir, any number of files to read")
                             ->option_text(" ");
    // One positional option collects both names, so this is an alias; the exclusions below that
    // name both reach the same option.
    CLI::Option *output = input;

    // CLI11 keeps references to these strings and fills them during parse, so they have to live
    // until then.
    std::array<std::string, PLUGIN_PARAM_COUNT> typed;
    std::array<CLI::Option *, PLUGIN_PARAM_COUNT> parameter_options{};
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const parameter_info &info = parameter_table[i];
        std::string names = short_parameter_options[i];
        // "-g" and the symbol "some_name" give "-g,--some-name"; an empty short name adds no comma
        // and leaves only the long one.
        names += (names.empty() ? "" : ",") + option_name(info);
        // The default is only shown in the help. The string stays empty unless the option is
        // typed, and the preset or default is filled in later by checked_parameters.
        parameter_options[i] = app.add_option(names, typed[i], info.meaning)
                                   ->type_name("INT")
                                   ->check(integer_syntax())
                                   ->default_str(std::to_string(info.default_value))
                                   ->group("Effect parameters (see --params for their ranges)");
    }

    // The help text takes its number from options.block_frames before parsing, while the field
    // still holds the default.
    app.add_option("--block", options.block_frames,
                   "frames handed to the effect per call, 1 to " + std::to_string(max_block_frames) +
                       "; the output is the same")
        ->check(CLI::Range(1, max_block_frames))
        ->option_text("FRAMES=" + std::to_string(options.block_frames));
    CLI::Option *plugin =
        app.add_option("--plugin", options.plugin, "effect library to load instead of the bundled one")
            ->option_text("PATH");
    std::string type;
    CLI::Option *type_option =
        app.add_option("-t,--type", type, "output format instead of OUTPUT's extension: " + type_names())
            ->option_text("EXT");
    CLI::Option *plot = app.add_option("--plot", options.plot, "also draw input and output waveforms into this PNG")
                            ->option_text("FILE.png");
    std::string demo_text;
    // The folder may be left out, so demo_text can be empty after a bare --demo; count() tells
    // that apart from no --demo.
    CLI::Option *demo = app.add_option("--demo", demo_text,
                                       "synthesise demo material, process it and write demo-in.wav, demo-out.wav "
                                       "and demo.png into DIR (default: the current folder)")
                            ->expected(0, 1)
                            ->option_text("[DIR]");
    CLI::Option *list =
        app.add_flag("--params", options.list_parameters, "print the parameter table and exit")->option_text(" ");
    CLI::Option *presets = add_batch_and_preset_options(app, options);

    // CLI11 records an exclusion on both options, so each pair needs stating only once. All of
    // them must be in place before parse.
    demo->excludes(input)->excludes(output)->excludes(plot)->excludes(type_option);
    list->excludes(input)->excludes(output)->excludes(plot)->excludes(demo)->excludes(type_option);
    presets->excludes(input)->excludes(plot)->excludes(demo)->excludes(list)->excludes(type_option);

    try {
        app.parse(argc, argv);
        // A bare --demo becomes ".", the current folder; without the option demo_folder stays
        // unset and run takes another path.
        if (demo->count() > 0) options.demo_folder = demo_text.empty() ? "." : demo_text;
        // Within the try block because it reports misplaced files as CLI::ValidationError, a
        // ParseError, which the handler below explains like any parsing failure.
        place_files(app, files, options);
    } catch (const CLI::ParseError &error) {
        // CLI11 delivers --help and --version as exceptions too, with exit code 0; any other code
        // is a usage error.
        if (error.get_exit_code() == 0) return print_help_or_version(app, error);
        std::cerr << "quenvale: " << explained(app, error) << " (see --help)\n";
        return 2;
    }
    // Tests count() because an empty options.plugin otherwise means the bundled library, which
    // would silently replace the one asked for.
    if (plugin->count() > 0 && options.plugin.empty()) {
        std::cerr << "quenvale: --plugin \"\": an empty name is not a library; give the path of one\n";
        return 2;
    }
    if (plot->count() > 0 && !names_a_png(options.plot)) {
        std::cerr << "quenvale: --plot \"" << options.plot << "\": the picture is PNG; give a name ending in .png\n";
        return 2;
    }
    if (type_option->count() > 0) {
        // The format serves a single output, while the text is kept as the extension for a batch.
        options.output_format = format_for_type(type);
        options.output_type = type;
        if (!options.output_format) {
            std::cerr << "quenvale: --type \"" << type << "\": not a format quenvale writes; --type takes "
                      << type_names() << "\n";
            return 2;
        }
    }
    // Copies only what was typed: an unset entry is what tells checked_parameters to use the
    // preset or default.
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        if (parameter_options[i]->count() > 0) options.parameter_text[i] = typed[i];
    return std::nullopt;
}

// Settles each value in turn: a typed one wins over the preset, and the preset over the default.
// The first value that fails throws, so a returned set lies wholly within `ranges`.
parameter_values checked_parameters(const command_options &options, const parameter_ranges &ranges) {
    parameter_values values{};
    const preset_info *preset = checked_preset(options.preset, ranges);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const parameter_info &info = parameter_table[i];
        // This fallback is range-checked only when nothing was typed, so a typed value can stand
        // in for a preset or default the library would not take.
        values[i] = preset ? preset->values[i] : info.default_value;
        // A library loaded with --plugin may take other ranges than the
        // bundled one's, which the defaults and presets are made for.
        if (!options.parameter_text[i] && (values[i] < ranges.minimum[i] || values[i] > ranges.maximum[i]))
            throw usage_error(option_name(info) + ": the " + (preset ? "preset's " : "default ") +
                              std::to_string(values[i]) + " is outside " + range_text(ranges, i) +
                              ", which the effect library takes; give one in it");
        if (!options.parameter_text[i]) continue;
        const std::string &text = *options.parameter_text[i];
        const typed_integer typed = read_typed_integer(text);
        // Comes before the range test so that text such as "abc" is called not an integer rather
        // than outside the range.
        if (!typed.whole)
            throw usage_error(option_name(info) + ": \"" + text + "\" is not an integer; give one in " +
                              range_text(ranges, i));
        if (typed.out_of_range || typed.value < ranges.minimum[i] || typed.value > ranges.maximum[i])
            throw usage_error(option_name(info) + ": " + text + " is outside " + range_text(ranges, i));
        // The cast loses nothing: the value lies between two int16_t limits by now.
        values[i] = static_cast<int16_t>(typed.value);
    }
    return values;
}

std::string parameter_listing(const parameter_ranges &ranges) {
    std::string listing = "option                min  max  default  meaning\n";
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const parameter_info &info = parameter_table[i];
        char line[256];
        // The widths match the heading above, so change them together. snprintf cuts a row at 255
        // characters, and a longer one would lose its newline, so keep the meanings short.
        std::snprintf(line, sizeof line, "%-20s %4d %4d %8d  %s\n", option_name(info).c_str(), ranges.minimum[i],
                      ranges.maximum[i], info.default_value, info.meaning);
        listing += line;
    }
    return listing;
}

} // namespace quenvale
