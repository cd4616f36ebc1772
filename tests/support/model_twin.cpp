// SPDX-License-Identifier: MIT
#include "model_twin.h"

#include "reference_model.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

// Replays blocks through the reference model on the twin's own lines and puts the first
// disagreement into words. The model advances those lines in place, so each compare() continues
// from the state the previous one left, and blocks have to be compared in the order they were
// rendered.
std::string difference(const char *what, const sample_block &actual, const sample_block &model) {
    if (actual.size() != model.size())
        return std::string(what) + ": " + std::to_string(actual.size()) + " vs " + std::to_string(model.size()) +
               " elements";
    // The sizes are equal here, so the walk cannot run past the model's end.
    const auto diff = std::mismatch(actual.begin(), actual.end(), model.begin());
    if (diff.first == actual.end()) return {};
    return std::string(what) + " element " + std::to_string(diff.first - actual.begin()) + ": render " +
           std::to_string(*diff.first) + ", model " + std::to_string(*diff.second);
}

model_twin::model_twin(sample_block left, sample_block right) : left_(std::move(left)), right_(std::move(right)) {}

void model_twin::set_positions(int16_t left, int16_t right) {
    left_[0] = left;
    right_[0] = right;
}

std::string model_twin::compare(const sample_block &in, const sample_block &out, const sample_block &left,
                                const sample_block &right) {
    // Mute and force stay zero, so stereo 16-bit input is processed, not silenced.
    plugin_record record{};
    record.params = params_.data();
    record.left_line = left_.data();
    record.right_line = right_.data();
    // The model rewrites its block in place, hence the copy.
    sample_block expected = in;
    reference::render(record, expected.data(), static_cast<int32_t>(in.size() / 2), 2, 16);
    // In a line, element 0 is the read position, so element n names ring slot n - 1.
    for (const auto &[what, actual, model] :
         {std::tuple{"output", &out, &expected}, std::tuple{"left line", &left, &left_},
          std::tuple{"right line", &right, &right_}})
        if (std::string d = difference(what, *actual, *model); !d.empty()) return d;
    return {};
}
