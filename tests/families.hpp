// The vector families this build has (x86 builds), for the tests that
// check each one: its name, whether this processor runs it, and the code
// of its pair loop the tests drive (see generic/adapters.hpp).  Only with
// DMATRIX_ICELAKE or DMATRIX_HASWELL, where the list is not empty.
#pragma once

#if defined(DMATRIX_ICELAKE)
#include "icelake/adapters.hpp"
#include "icelake/pair_loop.hpp"
#endif
#if defined(DMATRIX_HASWELL)
#include "haswell/adapters.hpp"
#include "haswell/pair_loop.hpp"
#endif

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace dmatrix::testgen {

struct family {
  const char* name;
  bool (*supported)();
  unsigned (*roots16)(const float*, float*);
  void (*settle)(const float*, float*, const int*, int);
};

// Named by its family in the test list, not shown as bytes.
inline void PrintTo(const family& f, std::ostream* os) { *os << f.name; }

inline const family families[] = {
#if defined(DMATRIX_ICELAKE)
    {"icelake", icelake::supported, icelake::fast_roots16, icelake::settle},
#endif
#if defined(DMATRIX_HASWELL)
    {"haswell", haswell::supported, haswell::fast_roots16, haswell::settle},
#endif
};

// A test of each family, skipped, and saying so, where the processor
// cannot run it.
class each_family : public testing::TestWithParam<family> {
 protected:
  void SetUp() override {
    if (!GetParam().supported())
      GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " path";
  }
};

inline std::string family_name(const testing::TestParamInfo<family>& info) { return info.param.name; }

}  // namespace dmatrix::testgen
