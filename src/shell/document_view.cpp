#include "shell/document_view.h"

namespace vexa::shell {

DocumentView::DocumentView(platform::Host& host, QWidget* parent) : QWidget(parent) {
    static_cast<void>(host);
}

DocumentView::~DocumentView() = default;

void DocumentView::showWorkbook() { update(); }

void DocumentView::refresh() { update(); }

void DocumentView::setTasksEnabled(bool enabled) { static_cast<void>(enabled); }

engine::CellEdit DocumentView::cellEdit() const { return {}; }

bool DocumentView::commitEdit() { return true; }

void DocumentView::cancelEdit() {}

bool DocumentView::handleCommand(int number) {
    static_cast<void>(number);
    return false;
}

} // namespace vexa::shell
