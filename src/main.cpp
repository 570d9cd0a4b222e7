// chgextract: the partial charge of every atom of a simulated system, from the text dump of
// its run-input file (dump.txt) to a per-atom table (charge.txt).

#include <cstdio>
#include <new>

#include "common/fatal.hpp"
#include "os/console.hpp"
#include "os/sysio.hpp"
#include "output/charge_writer.hpp"
#include "stages/dump_reader.hpp"

namespace {

int run(chg::console& con) {
  chg::say(con, "Extract atomic charges from formatted .tpr file");
  chg::say(con, "Version " CHG_VERSION ", release date: " CHG_RELEASE_DATE);
  chg::say(con, "Programmed by the chgextract developers (see README.md for contact)");
  chg::say(con, "");
  if (!chg::file_present("dump.txt")) {
    chg::say(con, "Error: Unable to find dump.txt in current folder!");
    chg::say(con, "Press ENTER button to exit");
    chg::pause(con);
    return 0;
  }
  chg::dump_cursor dump = chg::open_dump("dump.txt");
  chg::molecule_list ml = chg::read_molecule_list(dump, con);
  chg::type_table tt = chg::read_type_charges(dump, con, ml);
  dump.close();
  chg::write_charge_table(con, ml, tt);
  chg::say(con, "Press ENTER to exit");
  chg::pause(con);
  return 0;
}

// The one place a fatal error is reported: what was written is flushed, one line goes to
// standard error, and the condition's number is the exit status. A console window of the
// program's own is held open until ENTER, so that the line can be read before it closes.
int report(chg::console& con, const chg::fatal_error& e) {
  chg::flush_after_error(con);
  std::fprintf(stderr, "%s\n", chg::diagnostic(e).c_str());
  if (chg::window_closes_at_exit()) chg::pause_after_error(con);
  return e.cond;
}

}  // namespace

int main() {
  chg::guard_std_streams();
  chg::set_up_signals();
  chg::console con{stdin, stdout};
  int status = 0;
  try {
    status = run(con);
  } catch (const chg::fatal_error& e) {
    return report(con, e);
  } catch (const std::bad_alloc&) {
    return report(con, {chg::c_memory, "insufficient virtual memory"});
  }
  return status;
}
