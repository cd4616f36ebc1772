// SPDX-License-Identifier: MIT
// quenvale._core: the extension that the package quenvale wraps.
#include "clip_batch.h"
#include "effect.h"
#include "files.h"
#include "parameter_table.h"
#include "parameters.h"
#include "process_call.h"
#include "result_memory.h"

#include <pybind11/stl.h>

namespace py = pybind11;
using namespace quenvale;
using namespace quenvale::python;

namespace {

// The read-write attribute of parameter `index`.
void add_parameter(py::class_<effect> &cls, int index) {
    const parameter_info &info = parameter_table[index];
    // The range comes from the core and the default from the table, so the help text follows them
    // when either changes.
    const std::string doc = std::string(info.label) + ": " + info.meaning + " (checked against the range " +
                            std::to_string(core_ranges().minimum[index]) + ".." +
                            std::to_string(core_ranges().maximum[index]) + "; default " +
                            std::to_string(info.default_value) + ").";
    // Both lambdas capture `index` by value, because they are called long after this function has
    // returned. The setter takes a bare handle so that set_parameter does the checking and words
    // the error, instead of pybind11's own conversion.
    cls.def_property(
        info.symbol, [index](effect &self) { return self.parameter(index); },
        [index](effect &self, py::handle value) { self.set_parameter(index, value); }, doc.c_str());
}

// Effect(...)'s arguments, by position or by name, each checked against its
// range; the TypeErrors say what Python's own would, with the names to use.
parameter_values from_arguments(const py::args &positional, const py::kwargs &named) {
    // Checked before the loop below, which would otherwise write past the end of `given`.
    if (positional.size() > PLUGIN_PARAM_COUNT)
        throw py::type_error("Effect() takes at most " + std::to_string(PLUGIN_PARAM_COUNT) + " arguments (" +
                             std::to_string(positional.size()) + " given)");
    // The slots start as null handles, and null means not given. A None that was passed is not
    // null, so it goes on to checked_value rather than counting as left out.
    std::array<py::object, PLUGIN_PARAM_COUNT> given{};
    for (std::size_t i = 0; i < positional.size(); ++i) given[i] = positional[i];
    for (const auto item : named) {
        const std::string name = py::str(item.first).cast<std::string>();
        if (name == "layout") continue; // not a parameter: Effect's own keyword
        // -1 stands for no match; the loop turns the name into its place in the table, which is
        // also its place among the positional arguments.
        int index = -1;
        for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
            if (name == parameter_table[i].symbol) index = i;
        if (index < 0)
            throw py::type_error("Effect() got an unexpected keyword argument '" + name + "'; the parameters are " +
                                 parameter_names());
        // Effect(20, delay=30) ends here: the position has already filled slot 0. Python itself
        // rules out the same keyword twice, so only a clash of position and name can occur.
        if (given[index]) throw py::type_error("Effect() got multiple values for argument '" + name + "'");
        given[index] = py::reinterpret_borrow<py::object>(item.second);
    }
    parameter_values checked = default_values();
    // Values are checked only after all the names have been accepted, so an unknown name is
    // reported ahead of a value out of range. Slots left null keep their default.
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        if (given[i]) checked[i] = checked_value(i, given[i]);
    return checked;
}

} // namespace

// Runs when the module is imported, and an exception thrown in here makes the import fail. The
// parameters' help texts ask the core for its ranges at this point.
PYBIND11_MODULE(_core, module) {
    module.doc() = "The Quenvale effect's core, linked in; use the package quenvale.";
    module.attr("__version__") = PROJECT_VERSION;
    module.attr("ParameterInfo") = py::module_::import("collections")
                                       .attr("namedtuple")("ParameterInfo", py::make_tuple("name", "minimum", "maximum",
                                                                                           "default", "description"));
    // namedtuple would otherwise name the module it was called from. pickle looks a class up by
    // its module and name, and repr of the class shows them, so both point to the public package.
    module.attr("ParameterInfo").attr("__module__") = "quenvale";

    py::class_<effect> cls(module, "Effect", R"doc(
One stream through the effect: five parameters and two delay lines.

Effect(delay=20, threshold_gain=2, replacement_level=8, feedback=32, offset=50,
*, layout=None) starts with cleared lines; the values may be given by position
or by name. layout ('interleaved' or 'planar') decides the shapes that read
both ways until a call says otherwise; see Effect.layout. Each parameter is a
read-write attribute, checked against the range the core reports (ValueError
naming the parameter, the value and the range). Calls on one Effect from
several threads take turns; separate effects render in parallel. pickle and
copy.deepcopy carry the whole state, so a copy continues the stream exactly
where the original stands.
)doc");
    // Takes bare args and kwargs so that from_arguments can word the errors. `layout` is fetched
    // here and passed over there, which makes it a keyword only: a sixth positional argument is
    // refused.
    cls.def(py::init([](const py::args &positional, const py::kwargs &named) {
        const py::object layout = named.contains("layout") ? py::object(named["layout"]) : py::object(py::none());
        return std::make_unique<effect>(from_arguments(positional, named), layout_from(layout));
    }));
    // A preset holds values only, so the layout starts unsaid and an ambiguous shape is refused
    // until a call or the attribute settles it.
    cls.def_static(
        "from_preset",
        [](py::handle name) { return std::make_unique<effect>(preset_values(name), layout_choice::unsaid); },
        py::arg("name"), "An Effect with the values of the preset called `name` (see quenvale.presets()).");
    // The attributes are made from the table, in its order, so a parameter's index means the same
    // here, in the constructor and in the core's record.
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) add_parameter(cls, i);
    add_process_method(cls);
    cls.def("reset", &effect::reset, "Clears both delay lines; the parameters stay.");
    cls.def_property(
        "layout", &effect::layout, [](effect &self, py::handle value) { self.set_layout(value); }, R"doc(
How process reads a shape that fits both layouts ((1, 1), (1, 2), (2, 1), (2, 2))
when a call passes no layout=: None (such a shape is refused), 'interleaved' or
'planar'. It starts as Effect(layout=...) gives it and becomes the
layout of each call that has one (its layout=, or its 2-D array's), so that the short
last block of a stream reads as the blocks before it. reset() keeps it.
)doc");
    // Each read builds a new dict and a new array. Changing them does not touch the effect;
    // set_state is the way back in.
    cls.def_property_readonly("state", &effect::state, R"doc(
The whole state as a dict: 'parameters' (name to value), 'positions' (the left and
right line's read positions), 'lines' (int16, shape (2, 3000), the two rings) and
'layout' (Effect.layout).
)doc");
    cls.def("set_state", &effect::set_state, py::arg("state"), R"doc(
Takes a state as Effect.state gives it, checked as the constructor checks its
values: each parameter within its range, each position a slot of the ring
(0..2999), the lines int16 of shape (2, 3000). Nothing changes when it refuses.
)doc");
    cls.def("__repr__", &effect::repr);
    // A copy is a new effect that takes the original's state. Pickled as
    // Effect() and the state set on it, which every protocol can store (0
    // and 1 cannot make an instance of an extension type without calling it).
    const auto restored = [](const py::dict &state) {
        // The defaults are only there to have an effect to fill; set_state replaces the
        // parameters, lines and layout. Should it throw, the unique_ptr frees the unfinished copy.
        auto copy = std::make_unique<effect>(default_values(), layout_choice::unsaid);
        copy->set_state(state);
        return copy;
    };
    // pickle calls the type with the empty tuple and then hands the dict to __setstate__. Taking
    // the type from `self` lets an instance of a subclass come back as that subclass.
    cls.def("__reduce__", [](const py::object &self) {
        return py::make_tuple(py::type::handle_of(self), py::tuple(), self.cast<effect &>().state());
    });
    // By another name: pybind11 takes a method defined as __setstate__ for a
    // constructor, which does nothing on an instance already made.
    cls.attr("__setstate__") = cls.attr("set_state");
    // state() has let go of the original's lock before the copy is filled, so two effects are
    // never locked at once and copying in both directions cannot deadlock.
    cls.def("__copy__", [restored](effect &self) { return restored(self.state()); });
    // copy.deepcopy passes its memo, so the argument has to be accepted, but it is not needed: the
    // state is built anew and shares no array with the original.
    cls.def(
        "__deepcopy__", [restored](effect &self, const py::object &) { return restored(self.state()); },
        py::arg("memo"));

    module.def("presets", &preset_dict, "Every preset's name with its five values.");
    // The lambda keeps the module and looks ParameterInfo up at each call, so the entries are of
    // the same type that Python code sees under that name.
    module.def(
        "parameters", [module]() { return parameter_list(module.attr("ParameterInfo")); },
        "Each parameter as (name, minimum, maximum, default, description), in order; ranges from the core.");
    // What follows kw_only must be given by name, so a number in third place cannot be taken for
    // the layout or the job count.
    module.def("process_batch", &process_batch, py::arg("clips"), py::arg("params") = py::none(), py::kw_only(),
               py::arg("layout") = py::none(), py::arg("jobs") = py::none(), R"doc(
Renders many independent clips, each from cleared lines, on `jobs` threads (default:
one per processor) with the GIL released; the results do not depend on `jobs`.

clips is a list of arrays as Effect.process takes them, or one array of shape
(clips, 2, frames), or (clips, frames, 2) with layout='interleaved'; the result has
the same form. layout reads every clip of the list one way; without it a clip whose
shape fits both layouts ((1, 1), (1, 2), (2, 1), (2, 2)) reads as the other clips'
shapes say when they agree. params is None (the defaults),
one mapping of names to values for every clip, a sequence of mappings, or an
integer array of shape (clips, 5) with one row of values per clip.
)doc");
    module.def("release_memory", &release_memory, R"doc(
Frees the memory kept from the last large result (1 MiB to 1 GiB) that was freed,
which the next result of that size would have reused, and gives the memory allocator's
free pages back to the system. Returns the bytes of kept memory freed.
)doc");
    module.def("file_parameters", &file_parameters, py::arg("params"), py::arg("preset"));
    // pybind11/stl.h turns the Python lists into vectors of strings. A str arrives as UTF-8 and
    // bytes arrive unchanged, which lets the bytes names returned here go back into process_files
    // even where they are not UTF-8.
    module.def("corpus_outputs", &corpus_outputs, py::arg("inputs"), py::arg("output_dir"));
    module.def("remove_abandoned", &remove_abandoned, py::arg("folder"));
    // inputs and outputs are paired by position, and lists of different length raise ValueError. A
    // file that fails is reported in its own entry of the result, so the other files are still
    // rendered.
    module.def("process_files", &process_files, py::arg("inputs"), py::arg("outputs"), py::arg("parameters"),
               py::arg("jobs"));
}
