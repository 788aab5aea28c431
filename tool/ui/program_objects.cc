// The program's process-wide objects, in the one order they must be built:
// the application first, then GDI+. Exit destroys them in reverse, so GDI+
// is shut down before the application object goes.
#include "ui/gdiplus_session.h"
#include "ui/ombra_app.h"

namespace {

COmbraApp theApp;
GdiplusSession theGdiplusSession;

}  // namespace
