#pragma once
// The test program's replacement of the global operator new: like the model's allocation
// funnel, it can make the Nth allocation from now and every later one fail, so that the
// standard containers inside the engine see exhaustion too.

namespace vexa::testing {

// The Nth operator new from now (1 = the next) and every later one throw std::bad_alloc; a
// negative count switches failures off.
void failNewFrom(long nth);

} // namespace vexa::testing
