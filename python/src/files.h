// SPDX-License-Identifier: MIT
// Audio files through the file library that the command runs on (files/:
// libsndfile, the atomic writer, the batch's output names), so that each
// output is byte for byte what the command writes.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace quenvale::python {

// The five values for files: the preset's (or the defaults), with the
// entries of `params` over them, as the command takes --preset and options.
pybind11::dict file_parameters(pybind11::handle params, pybind11::handle preset);

// Where --output-dir puts each input, as bytes; ValueError when two inputs
// would write the same output.
pybind11::list corpus_outputs(const std::vector<std::string> &inputs, const std::string &output_dir);

// Removes the hidden files in `folder` whose writer has gone; returns how many.
std::size_t remove_abandoned(const std::string &folder);

// Renders inputs[i] into outputs[i] on `jobs` threads. Returns one
// (None or (message, errno or 0), frames) per file; raises only
// KeyboardInterrupt, after the files in work are abandoned and nothing
// partial is left.
pybind11::list process_files(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                             pybind11::handle parameters, pybind11::handle jobs);

} // namespace quenvale::python
