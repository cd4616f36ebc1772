// SPDX-License-Identifier: MIT
#include "parameters.h"

#include "parameter_table.h"
#include "preset_table.h"
#include "type_name.h"

#include <string>

namespace py = pybind11;

namespace quenvale::python {

// Turns Python arguments into checked parameter values and turns the tables back into Python dicts
// and records. Values start as default_values() or a preset; parameters_from_mapping then
// overwrites single entries, finding the slot with parameter_index and the value with
// checked_value. One index means the same parameter in parameter_table, in a parameter_values and
// in core_ranges(), so their order must agree. The ranges are asked of plugin_minmax once, on
// first use, and shared afterwards.
const parameter_ranges &core_ranges() {
    static const parameter_ranges ranges = [] {
        parameter_ranges reported{};
        plugin_minmax(reported.minimum.data(), reported.maximum.data());
        return reported;
    }();
    return ranges;
}

// The separator goes in front of each name but the first, so two names give "a, b" with nothing
// trailing.
std::string parameter_names() {
    std::string names;
    for (const parameter_info &info : parameter_table) names += (names.empty() ? "" : ", ") + std::string(info.symbol);
    return names;
}

namespace {

std::string preset_names() {
    std::string names;
    for (const preset_info &preset : preset_table) names += (names.empty() ? "" : ", ") + std::string(preset.name);
    return names;
}

} // namespace

parameter_values default_values() {
    parameter_values values{};
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) values[i] = parameter_table[i].default_value;
    return values;
}

// The match is exact, case included. A miss throws instead of returning -1, so callers can index
// the tables with the result unchecked.
int parameter_index(std::string_view name) {
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        if (name == parameter_table[i].symbol) return i;
    throw py::value_error("no parameter named '" + std::string(name) + "'; the parameters are " + parameter_names());
}

// The index must already be valid, as parameter_index returns it.
int16_t checked_value(int index, py::handle value) {
    const char *name = parameter_table[index].symbol;
    // True and False are integers to Python, but never a parameter value.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, not " + type_name(value));
    // PyNumber_Index calls __index__, so integer types other than int, such as numpy's, are
    // accepted while floats are not. It returns a new reference, or null with the exception that
    // __index__ raised.
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    const int16_t minimum = core_ranges().minimum[index], maximum = core_ranges().maximum[index];
    // Formats the Python integer itself, so a number too big for long long still appears in full.
    const auto out_of_range = [&] {
        return py::value_error(std::string(name) + " = " + py::str(number.ptr()).cast<std::string>() +
                               " is outside its range " + std::to_string(minimum) + ".." + std::to_string(maximum));
    };
    int overflow = 0;
    const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // On overflow the conversion returns -1, which may lie within the range, so the overflow flag
    // has to be tested as well: 2**70 gives wide = -1 and overflow = 1.
    if (overflow != 0 || wide < minimum || wide > maximum) throw out_of_range();
    // Cannot truncate, since both bounds are int16_t themselves.
    return static_cast<int16_t>(wide);
}

parameter_values parameters_from_mapping(py::handle mapping) {
    // Lists and strings can be subscripted and so pass PyMapping_Check too; the sequence test
    // turns them away.
    if (!PyMapping_Check(mapping.ptr()) || PySequence_Check(mapping.ptr()))
        throw py::type_error("parameters must be a mapping of names to values, not " + type_name(mapping));
    // Names that the mapping leaves out keep their defaults, so an empty mapping gives exactly the
    // defaults.
    parameter_values values = default_values();
    for (const py::handle key : py::iter(mapping)) {
        if (!py::isinstance<py::str>(key)) throw py::type_error("parameter names are strings, not " + type_name(key));
        const int index = parameter_index(key.cast<std::string>());
        values[index] = checked_value(index, mapping[key]);
    }
    return values;
}

parameter_values preset_values(py::handle name_object) {
    if (!py::isinstance<py::str>(name_object))
        throw py::type_error("a preset is named by a str, not " + type_name(name_object) + "; the presets are " +
                             preset_names());
    const std::string name = name_object.cast<std::string>();
    const preset_info *preset = find_preset(name);
    if (preset == nullptr) throw py::value_error("no preset named '" + name + "'; the presets are " + preset_names());
    return preset->values;
}

py::dict parameter_dict(const parameter_values &values) {
    py::dict dict;
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) dict[parameter_table[i].symbol] = values[i];
    return dict;
}

py::dict preset_dict() {
    py::dict presets;
    for (const preset_info &preset : preset_table) presets[preset.name] = parameter_dict(preset.values);
    return presets;
}

// Calls info once per parameter with five positional arguments, so its fields must come in this
// order.
py::list parameter_list(py::handle info) {
    py::list list;
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        list.append(info(parameter_table[i].symbol, core_ranges().minimum[i], core_ranges().maximum[i],
                         parameter_table[i].default_value, parameter_table[i].meaning));
    return list;
}

} // namespace quenvale::python
