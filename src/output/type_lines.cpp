#include "output/type_lines.hpp"

#include <cstdint>
#include <cstring>

#include "output/table_line.hpp"

namespace chg {

namespace {

// Lines of charges with blank index columns, at `out`, which is blank: a type's template.
void put_charge_lines(char* out, charge_cache& cache, const double* q, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out, cache.text(q[j]), charge_width);
    out[line_len - 1] = '\n';
  }
}

}  // namespace

std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget, charge_cache& cache) {
  // A template pays only when it is copied again: count each type's molecules, up to two.
  std::vector<std::uint8_t> uses(tt.chgmol.size(), 0);
  for (const mol_run& r : ml.moltypearr) {
    std::uint8_t& u = uses[static_cast<std::size_t>(r.type)];
    u = r.count > 1 || u > 0 ? 2 : 1;
  }
  std::vector<std::string> lines(tt.chgmol.size());
  for (const mol_run& r : ml.moltypearr) {
    const auto t = static_cast<std::size_t>(r.type);
    const std::vector<double>& q = tt.chgmol[t];
    if (uses[t] < 2 || !lines[t].empty() || q.size() * line_len > budget) continue;
    budget -= q.size() * line_len;
    lines[t].assign(q.size() * line_len, ' ');
    put_charge_lines(lines[t].data(), cache, q.data(), q.size());
  }
  return lines;
}

std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget) {
  charge_cache cache;
  return type_lines(ml, tt, budget, cache);
}

}  // namespace chg
