// chgextract._core: the compiled part of the Python package. The reading runs in a thread of
// its own, without the interpreter's lock; the calling thread waits for it in steps of 50 ms,
// between which it lets the interpreter run its signal handlers, so that Ctrl-C raises
// KeyboardInterrupt as it does anywhere in Python. Nothing here prints, pauses, or touches the
// interpreter's signal handling.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "python/read_job.hpp"

namespace py = pybind11;

namespace chg::py_module {

using chg::python::dump_input;
using chg::python::outcome;
using chg::python::read_result;

// A read in its worker thread, shared by the two: the worker may outlive the call that started
// it (below), so neither owns it alone.
struct job {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  read_result result;
};

constexpr auto wait_step = std::chrono::milliseconds(50);
// After Ctrl-C: how long the call waits for the worker to end. A pipe's read ends once the
// command that writes it is ended (`interrupt`); a file's read ends by itself. A FIFO whose
// writer holds it open without writing keeps its worker waiting: the call then returns without
// it, and the worker ends with the FIFO, touching nothing of the interpreter's.
constexpr auto stop_wait = std::chrono::seconds(2);

bool wait_done(job& j, std::chrono::milliseconds step) {
  const py::gil_scoped_release unlocked;
  std::unique_lock<std::mutex> lock(j.m);
  return j.cv.wait_for(lock, step, [&j] { return j.done; });
}

// After a signal handler raised: ends the writer through `interrupt` (None: there is none to
// end), waits for the worker a while, and raises what the handler raised.
[[noreturn]] void stop_and_raise(job& j, std::thread& worker, const py::object& interrupt) {
  py::error_already_set raised;  // taken out of the interpreter, so that `interrupt` can run
  if (!interrupt.is_none()) interrupt();
  if (wait_done(j, std::chrono::duration_cast<std::chrono::milliseconds>(stop_wait))) {
    worker.join();
  } else {
    worker.detach();
  }
  throw raised;
}

// Runs the read in a worker and waits for it; Ctrl-C (any signal handler that raises) stops it
// and raises here.
read_result run_read(const dump_input& in, const py::object& interrupt = py::none()) {
  auto j = std::make_shared<job>();
  std::thread worker([j, in] {
    read_result r = chg::python::read_dump(in);
    const std::lock_guard<std::mutex> lock(j->m);
    j->result = std::move(r);
    j->done = true;
    j->cv.notify_all();
  });
  while (!wait_done(*j, wait_step)) {
    if (PyErr_CheckSignals() != 0) stop_and_raise(*j, worker, interrupt);
  }
  worker.join();
  return std::move(j->result);
}

py::tuple how_tuple(const outcome& how) {
  return py::make_tuple(how.cond, how.diagnostic, how.missed);
}

// A read dump: the molecule list and the type charges as the stages made them, kept for the
// table's writer and the type-level arrays.
struct dump {
  molecule_list ml;
  type_table tt;

  std::int64_t atoms() const { return atom_total(ml, tt); }

  // The per-atom arrays, filled without the interpreter's lock: charge, molecule, atom.
  py::tuple arrays() const {
    const auto n = static_cast<py::ssize_t>(atoms());
    py::array_t<double> charge(n);
    py::array_t<std::int32_t> molecule(n);
    py::array_t<std::int32_t> atom(n);
    double* q = charge.mutable_data();
    std::int32_t* m = molecule.mutable_data();
    std::int32_t* a = atom.mutable_data();
    {
      const py::gil_scoped_release unlocked;
      fill(q, m, a);
    }
    return py::make_tuple(charge, molecule, atom);
  }

  void fill(double* q, std::int32_t* m, std::int32_t* a) const {
    std::int32_t mol = 0;
    std::int32_t g = 0;
    for (const mol_run& r : ml.moltypearr) {
      const std::vector<double>& col = tt.chgmol[static_cast<std::size_t>(r.type)];
      for (std::int32_t k = 0; k < r.count; ++k) {
        ++mol;
        if (!col.empty()) std::memcpy(q, col.data(), col.size() * sizeof(double));
        q += col.size();
        m = std::fill_n(m, col.size(), mol);
        for (std::size_t i = 0; i < col.size(); ++i) *a++ = ++g;
      }
    }
  }

  // Each type's charges, a new array each.
  py::list type_charges() const {
    py::list out;
    for (const std::vector<double>& col : tt.chgmol) {
      py::array_t<double> a(static_cast<py::ssize_t>(col.size()));
      if (!col.empty()) std::memcpy(a.mutable_data(), col.data(), col.size() * sizeof(double));
      out.append(a);
    }
    return out;
  }

  // The molecule list's runs in system order: (type, molecules) a row.
  py::array_t<std::int32_t> runs() const {
    py::array_t<std::int32_t> a({static_cast<py::ssize_t>(ml.moltypearr.size()), py::ssize_t{2}});
    auto w = a.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < w.shape(0); ++i) {
      const mol_run& r = ml.moltypearr[static_cast<std::size_t>(i)];
      w(i, 0) = r.type;
      w(i, 1) = r.count;
    }
    return a;
  }

  py::tuple write(const std::string& path) const {
    outcome how;
    {
      const py::gil_scoped_release unlocked;
      how = chg::python::write_table(ml, tt, path);
    }
    return how_tuple(how);
  }
};

// (dump or None, (condition, diagnostic, label missed)).
py::tuple finish(read_result r) {
  if (r.how.cond != 0) return py::make_tuple(py::none(), how_tuple(r.how));
  auto d = std::make_unique<dump>();
  d->ml = std::move(r.ml);
  d->tt = std::move(r.tt);
  return py::make_tuple(py::cast(std::move(d)), how_tuple(r.how));
}

}  // namespace chg::py_module

PYBIND11_MODULE(_core, m) {
  using chg::py_module::dump;
  m.doc() = "The compiled part of chgextract: the program's reading and table writer.";
  py::class_<dump>(m, "Dump")
      .def_property_readonly("molecules", [](const dump& d) { return d.ml.total; })
      .def_property_readonly("max_atoms", [](const dump& d) { return d.tt.max_atoms; })
      .def_property_readonly("atoms", &dump::atoms)
      .def("arrays", &dump::arrays)
      .def("type_charges", &dump::type_charges)
      .def("runs", &dump::runs)
      .def("write", &dump::write, py::arg("path"));
  m.def(
      "read_path",
      [](const std::string& path) {
        chg::python::dump_input in;
        in.path = path;
        return chg::py_module::finish(chg::py_module::run_read(in));
      },
      py::arg("path"));
  m.def(
      "read_fd",
      [](int fd, const std::string& name, const py::object& interrupt) {
        chg::python::dump_input in;
        in.fd = fd;
        in.name = name;
        return chg::py_module::finish(chg::py_module::run_read(in, interrupt));
      },
      py::arg("fd"), py::arg("name"), py::arg("interrupt") = py::none());
}
