/*
 * Keeps a process-wide count of live RedrawSuspension objects; requestRedraw calls the hook only
 * while that count is zero, and the last suspension to end calls it once.
 */
#include "editing.h"

namespace vexa::editing {
namespace {

int theSuspensions = 0;
RedrawHook theRedrawHook = nullptr;

} // namespace

void setRedrawHook(RedrawHook hook) {
    theRedrawHook = hook;
}

bool redrawSuspended() {
    return theSuspensions > 0;
}

void requestRedraw() {
    if (!redrawSuspended() && theRedrawHook)
        theRedrawHook();
}

RedrawSuspension::RedrawSuspension() {
    ++theSuspensions;
}

RedrawSuspension::~RedrawSuspension() {
    if (--theSuspensions == 0 && theRedrawHook)
        theRedrawHook();
}

} // namespace vexa::editing
