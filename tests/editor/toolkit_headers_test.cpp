// The toolkit's headers in one translation unit: a file may use any of them together, so no two
// may declare the same name differently (this file fails to compile if they do).
#include "toolkit/blend.h"
#include "toolkit/colour.h"
#include "toolkit/fonts.h"
#include "toolkit/painter.h"
#include "toolkit/plot.h"
#include "toolkit/plot_line.h"
#include "toolkit/stroke.h"
#include "toolkit/style.h"
#include "toolkit/widgets.h"
