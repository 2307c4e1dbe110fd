#include "ui/editor/KVLQtHostWidget.h"

#if defined(__linux__) || defined(__FreeBSD__)
 #include <dlfcn.h>
#endif

namespace
{
// QSize as Qt's functions return it: two ints, trivially copied (returned in registers).
struct QtSize
{
    int width, height;
    bool operator== (const QtSize& o) const { return width == o.width && height == o.height; }
};

// The few QWidget members used, by their exported names (Qt 5's and Qt 6's agree). A
// non-virtual member function takes the object as its first argument.
struct QtWidgetFunctions
{
    void* (*find) (unsigned long long) = nullptr;
    void* (*window) (const void*) = nullptr;
    QtSize (*minimumSize) (const void*) = nullptr;
    QtSize (*maximumSize) (const void*) = nullptr;
    void (*setFixedSize) (void*, int, int) = nullptr;

    bool complete() const { return find && window && minimumSize && maximumSize && setFixedSize; }
};

template <typename Function>
void lookUp (Function& f, const char* name)
{
#if defined(__linux__) || defined(__FreeBSD__)
    f = reinterpret_cast<Function> (dlsym (RTLD_DEFAULT, name));
#else
    (void) name;
    f = nullptr;
#endif
}

// Looked up once: a host loads its toolkit before any plug-in.
const QtWidgetFunctions* qtWidgets()
{
    static const QtWidgetFunctions functions = [] {
        QtWidgetFunctions f;
        lookUp (f.find, "_ZN7QWidget4findEy");
        lookUp (f.window, "_ZNK7QWidget6windowEv");
        lookUp (f.minimumSize, "_ZNK7QWidget11minimumSizeEv");
        lookUp (f.maximumSize, "_ZNK7QWidget11maximumSizeEv");
        lookUp (f.setFixedSize, "_ZN7QWidget12setFixedSizeEii");
        return f;
    }();
    return functions.complete() ? &functions : nullptr;
}

bool isFixed (const QtWidgetFunctions& qt, const void* widget)
{
    const auto low = qt.minimumSize (widget);
    return low.width > 0 && low.height > 0 && low == qt.maximumSize (widget);
}
} // namespace

bool KVLQtHostWidget::available()
{
    return qtWidgets() != nullptr;
}

bool KVLQtHostWidget::followFixedSize (unsigned long parentWindow, int width, int height)
{
    const auto* qt = qtWidgets();
    if (qt == nullptr || parentWindow == 0 || width <= 0 || height <= 0)
        return false;
    // Only a widget of this process's Qt has the window: any other window finds none.
    void* holder = qt->find (parentWindow);
    if (holder == nullptr || ! isFixed (*qt, holder))
        return false;
    const auto was = qt->minimumSize (holder);
    if (was == QtSize { width, height })
        return false;
    void* window = qt->window (holder);
    const bool windowFixed = window != nullptr && window != holder && isFixed (*qt, window);
    const auto windowWas = windowFixed ? qt->minimumSize (window) : QtSize {};
    qt->setFixedSize (holder, width, height);
    if (windowFixed)
        qt->setFixedSize (window, windowWas.width + width - was.width, windowWas.height + height - was.height);
    return true;
}
