#include "python/read_job.hpp"

#include <exception>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "common/fatal.hpp"
#include "os/console.hpp"
#include "output/charge_writer.hpp"
#include "stages/dump_reader.hpp"

namespace chg::python {

namespace {

constexpr std::string_view missed_line = " Error in finding ";

// A console that prints nothing and keeps the first label a search missed.
console silent(outcome& how) {
  return console([&how](std::string_view line) {
    if (how.missed.empty() && line.substr(0, missed_line.size()) == missed_line) {
      how.missed = std::string(line.substr(missed_line.size()));
    }
  });
}

// Runs `job`, keeping what it raises as the program reports it.
void run_kept(outcome& how, const std::function<void(console&)>& job) noexcept {
  try {
    console con = silent(how);
    job(con);
  } catch (const fatal_error& e) {
    how.cond = e.cond;
    how.diagnostic = diagnostic(e);
  } catch (const std::bad_alloc&) {
    how.cond = c_memory;
    how.diagnostic = diagnostic(c_memory, "insufficient virtual memory");
  } catch (const std::exception& e) {
    how.cond = -1;
    how.diagnostic = e.what();
  }
}

}  // namespace

read_result read_dump(const dump_input& in) noexcept {
  read_result r;
  run_kept(r.how, [&](console& con) {
    dump_cursor dump = open_input(in);
    r.ml = read_molecule_list(dump, con);
    r.tt = read_type_charges(dump, con, r.ml);
    dump.close();
  });
  if (r.how.cond == 0) return r;
  // A dump the program rejects gives no arrays, not even what was read before the failure.
  read_result failed;
  failed.how = std::move(r.how);
  return failed;
}

outcome write_table(const molecule_list& ml, const type_table& tt,
                    const std::string& path) noexcept {
  outcome how;
  run_kept(how, [&](console& con) { write_charge_table(con, ml, tt, path.c_str()); });
  return how;
}

}  // namespace chg::python
