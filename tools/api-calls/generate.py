#!/usr/bin/env python3
"""Writes the call tables of the disposed-and-null tests from the headers.

Each table names a group of header folders (a layer) and the classes in them
whose objects can be disposed or closed (the subjects). For every subject, its
own public operations and those of its bases are listed once per declaring
class, each as a call with a default argument per parameter; an operation with
an object parameter is listed once more per such parameter, called with null
there, and once more per list of objects it reads, called with a null entry
in it. The tests (one per layer) call every listed operation on a disposed
object and with each null, and compare what happened with what the toolkit
promises; this file only says what there is to call.

Left out, because they are not operations of the object's public interface:
constructors, destructors, operators, template members, members that are not
public, overrides (the call through the declaration they override reaches
them); and but in the tables marked every_operation, static members and the
platform binding's operations, whose signatures carry native types (window
handles, message parameters, device contexts), of which EXCLUDED names the
hooks only the system calls.

Every public operation that ties two objects (RELATION_NAMES) must have a row
in tests/support/RelationRows.h; a run over every table fails otherwise.

Usage:
  generate.py ROOT            writes every table under ROOT
  generate.py ROOT --check    writes nothing; exit 1 when a table differs

Needs Debian's Python bindings of libclang (python3-clang-16, libclang-16-dev)
and the mingw-w64 headers; a missing one is an error, never a skip.
"""

import glob
import os
import re
import sys
import dataclasses
from dataclasses import dataclass, field

LLVM = "/usr/lib/llvm-16"
sys.path.append("/usr/lib/python3/dist-packages")
try:
    import clang.cindex as ci
except ImportError:
    sys.exit("generate.py: the Python bindings of libclang are missing (install python3-clang-16)")

ci.Config.set_library_file(f"{LLVM}/lib/libclang-16.so.1")
# The bindings predate the concept declaration's cursor kind.
try:
    ci.CursorKind.from_id(604)
except ValueError:
    ci.CursorKind.CONCEPT_DECL = ci.CursorKind(604)


@dataclass
class Table:
    name: str
    folders: list  # header folders under src/
    roots: list  # qualified names: a subject is one of these or derives from one
    out: str  # the table, under the repository
    context: list = field(default_factory=list)  # folders parsed too, for the classes operations take
    # Parts of a subject that are objects of their own, such as a child list:
    # nested class -> (the subject class that has it, how a call reaches it
    # from the subject `o`). Their operations are listed as calls on the
    # subject, keyed by the part's class.
    parts: dict = field(default_factory=dict)
    # Interfaces lent as reference-counted objects get a Live<> too (layers
    # whose tests lend their own leave it off).
    ref_stubs: bool = False
    # Every class with code of its own gets a sample, an abstract one or one
    # users cannot make included (the test gives a small subclass): what its
    # descendants override of it runs only there.
    every_class: bool = False
    # The integer table (see limits_text), under the repository, or None.
    limits: str = None
    # The listener table (see listeners_text), under the repository, or None.
    listeners: str = None
    # Whether the disposed table (`out`) is written; a table of limits only
    # (the layouts, which have no disposed state) leaves it off.
    disposed: bool = True
    # Classes whose public integer fields the integer table sets too: these
    # and their descendants, and the classes their public fields hold.
    field_roots: list = field(default_factory=list)
    # Value classes the integer table tries besides the subjects (they have
    # no disposed state).
    limit_roots: list = field(default_factory=list)
    # Whether the integer table also sets the public number fields of the
    # events the subjects' typed listeners receive (see event_limits).
    event_fields: bool = False
    # The list of the classes a lifetime table must have a row for (see
    # lifetimes_text), under the repository, or None.
    lifetimes: str = None
    # Whether the tables also list the static operations of the table's own
    # classes and the operations whose signatures carry native types (see
    # NATIVE), but those named in EXCLUDED: a native handle or record pointer
    # is given a live value (support/NativeArgs.h) and null.
    every_operation: bool = False


TABLES = [
    Table("graphics", ["kit/graphics"], ["kit::graphics::Resource", "kit::graphics::Device"],
          "tests/kit/graphics/DisposedCalls.inc", limits="tests/kit/graphics/LimitCalls.inc",
          limit_roots=["kit::graphics::FontData", "kit::graphics::ImageData", "kit::graphics::PaletteData",
                       "kit::graphics::Rectangle", "kit::graphics::TextStyle", "kit::graphics::LineAttributes"],
          lifetimes="tests/kit/graphics/LifetimeClasses.inc", every_operation=True),
    Table("printing", ["kit/printing"], ["kit::graphics::Device"], "tests/kit/printing/DisposedCalls.inc",
          every_operation=True),
    Table("widgets", ["kit/widgets"], ["kit::widgets::Widget"], "tests/kit/widgets/DisposedCalls.inc",
          limits="tests/kit/widgets/LimitCalls.inc", listeners="tests/kit/widgets/ListenerCalls.inc",
          lifetimes="tests/kit/widgets/LifetimeClasses.inc", every_operation=True),
    Table("custom", ["kit/custom", "kit/zentavo"], ["kit::widgets::Widget"], "tests/kit/custom/DisposedCalls.inc",
          limits="tests/kit/custom/LimitCalls.inc", listeners="tests/kit/custom/ListenerCalls.inc",
          lifetimes="tests/kit/custom/LifetimeClasses.inc", every_operation=True),
    Table("dnd", ["kit/dnd"], ["kit::widgets::Widget", "kit::dnd::Clipboard"], "tests/kit/dnd/DisposedCalls.inc",
          limits="tests/kit/dnd/LimitCalls.inc", event_fields=True, listeners="tests/kit/dnd/ListenerCalls.inc",
          every_operation=True),
    # The layouts and their data have no disposed state: only their integer
    # table, window-free (natively too), over stand-ins for a composite.
    Table("layouts", ["kit/layout", "kit/custom"], ["kit::layout::HostedLayout"], None,
          limits="tests/kit/layout/LimitCalls.inc", disposed=False, field_roots=["kit::widgets::Layout"]),
    # The framework's window-free helpers: their static operations only,
    # natively too.
    Table("util", ["kitx/ui/util"], [], None, limits="tests/kitx/ui/util/LimitCalls.inc", disposed=False,
          limit_roots=["kitx::ui::util::Geometry"], every_operation=True),
    Table("accessibility", ["kit/accessibility"], ["kit::accessibility::Accessible"],
          "tests/kit/accessibility/DisposedCalls.inc", every_operation=True),
    # The display: its test disposes it in a process of its own, since a
    # program's other tests share the thread's display.
    Table("display", ["kit/widgets"], ["kit::widgets::Display"], "tests/kit/widgets/DisplayDisposedCalls.inc",
          every_operation=True),
    Table("contributions", ["kitx/ui/action"],
          ["kitx::ui::action::IContributionManager", "kitx::ui::action::IContributionItem", "kit::widgets::Widget",
           "kitx::ui::action::IAction"],
          "tests/kitx/ui/action/DisposedCalls.inc", context=["kit/widgets", "kitx/core", "kitx/ui/resource"],
          every_class=True, limits="tests/kitx/ui/action/LimitCalls.inc", every_operation=True,
          lifetimes="tests/kitx/ui/action/LifetimeClasses.inc"),
    Table("resources", ["kitx/ui/resource"],
          ["kitx::ui::resource::ResourceManager", "kitx::ui::resource::ResourceRegistry",
           "kitx::ui::resource::ImageRegistry", "kitx::ui::resource::DeviceResourceDescriptor",
           "kitx::ui::resource::FontRegistry::FontRecord"],
          "tests/kitx/ui/resource/DisposedCalls.inc", context=["kit/widgets", "kitx/core"], every_class=True,
          every_operation=True, lifetimes="tests/kitx/ui/resource/LifetimeClasses.inc"),
    # The framework's windows and dialogs: a closed window can be opened
    # again, so "after close" is their disposed state.
    Table("windows", ["kitx/ui/window", "kitx/ui/dialogs", "kitx/ui/wizard"],
          ["kitx::ui::window::Window", "kitx::ui::window::WindowManager", "kitx::ui::wizard::Wizard"],
          "tests/kitx/ui/dialogs/DisposedCalls.inc",
          context=["kit/widgets", "kitx/core", "kitx/ui/resource", "kitx/ui/action", "kitx/ui/operation",
                   "kitx/ui/util", "kitx/ui/viewers"], ref_stubs=True, every_class=True,
          limits="tests/kitx/ui/dialogs/LimitCalls.inc", lifetimes="tests/kitx/ui/dialogs/LifetimeClasses.inc",
          every_operation=True),
    # The viewers, over a disposed control, and the cell editors, disposed.
    Table("viewers", ["kitx/ui/viewers"], ["kitx::ui::viewers::Viewer", "kitx::ui::viewers::CellEditor"],
          "tests/kitx/ui/viewers/DisposedCalls.inc",
          context=["kit/widgets", "kit/dnd", "kitx/core", "kitx/ui/resource", "kitx/ui/util"], ref_stubs=True,
          limits="tests/kitx/ui/viewers/LimitCalls.inc", lifetimes="tests/kitx/ui/viewers/LifetimeClasses.inc",
          every_operation=True),
    Table("forms", ["forms"],
          ["forms::control::Control", "forms::timer::Timer", "forms::drawing::Graphics", "forms::drawing::Image",
           "forms::base::Cursor", "forms::base::Resources", "forms::base::WaitHandle", "forms::menu::Menu"],
          "tests/forms/DisposedCalls.inc", context=["vexa/io"],
          parts={"forms::control::Control::ControlCollection": ("forms::control::Control", "o.controls()"),
                 "forms::menu::Menu::MenuItemCollection": ("forms::menu::Menu", "o.items")},
          every_class=True, limits="tests/forms/LimitCalls.inc", lifetimes="tests/forms/LifetimeClasses.inc",
          every_operation=True),
]

# Written types that belong to the platform binding: an operation whose
# signature names one is a hook of the window procedure or the drawing code,
# not an operation of the public interface.
NATIVE = re.compile(
    r"\b(HWND|HDC|HBITMAP|HFONT|HICON|HMENU|HRGN|HBRUSH|HPEN|HCURSOR|HIMAGELIST|HTHEME|HANDLE|HGDIOBJ|HDWP|"
    r"HINSTANCE|HMONITOR|HGLOBAL|HKL|HIMC|HTREEITEM|HRESULT|"
    r"WPARAM|LPARAM|LRESULT|Result|UINT|DWORD|WORD|BYTE|LONG|LONG_PTR|ULONG_PTR|INT_PTR|UINT_PTR|BOOL|WNDPROC|"
    r"RECT|POINT|SIZE|MSG|NMHDR|LOGFONTW|TEXTMETRICW|SCRIPT_\w+|BUTTON_IMAGELIST|LVITEMW|TVITEMW|"
    r"GUID|IID|REFIID|IUnknown|IDispatch|IDataObject|IDropTarget|IDropSource|IAccessible|IEnumVARIANT|VARIANT|"
    r"BSTR|BITMAP|FORMATETC|STGMEDIUM|Gp\w+|wchar_t|wstring|wstring_view|GCData|DeviceData|FontHandles)\b")


# Operations of the tables with every_operation that are not called, with the
# reason, by "Class.operation".
EXCLUDED = {
    "Device.EnumFontFamProc": "the font enumeration's callback: the system calls it, with records it made",
    "Drawable.internalNewGC": "a drawing context's creation calls it, on a drawable it has checked",
    "Drawable.internalDisposeGC": "a drawing context's release calls it, with the handles its creation gave",
    "Display.windowProc": "the window procedure of the display's windows: the system calls it",
    "Display.messageProc": "the window procedure of the display's message window: the system calls it",
    "Display.trayMessage": "the tray icon's message handler: the message window's procedure calls it",
    "Display.runTimer": "the timer message's handler: the message window's procedure calls it",
    "Display.msgFilterProc": "a message hook: the system calls it with the records of its hook",
    "Display.foregroundIdleProc": "a message hook: the system calls it with the records of its hook",
    "Display.getMsgProc": "a message hook: the system calls it with the records of its hook",
    "Display.hookEmbedded": "installs the hooks once, for the thread an embedding starts on",
    "Display.monitorEnumProc": "the monitor enumeration's callback: the system calls it with its own records",
    "Display.monitorEnumCallback": "the monitor enumeration's callback: the system calls it with its own records",
    "Timer.timerProc": "the timer's callback: the system calls it with the window and id its SetTimer gave",
}


def clang_args(root):
    gcc = sorted(glob.glob("/usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++"))
    if not gcc:
        sys.exit("generate.py: the mingw-w64 C++ headers are missing (install g++-mingw-w64-x86-64-posix)")
    cxx = gcc[-1]
    return ["-x", "c++", "-std=c++20", "--target=x86_64-w64-mingw32", "-resource-dir", f"{LLVM}/lib/clang/16",
            "-isystem", cxx, "-isystem", f"{cxx}/x86_64-w64-mingw32", "-isystem", "/usr/x86_64-w64-mingw32/include",
            "-DUNICODE", "-D_UNICODE", "-I", os.path.join(root, "src")]


def kind(c):
    try:
        return c.kind
    except ValueError:
        return None


def qualified(c):
    parts = []
    while c is not None and kind(c) != ci.CursorKind.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


def short(text):
    """A written type without namespaces and inner spaces: "graphics::Image *" -> "Image*"."""
    text = re.sub(r"\b(\w+::)+", "", text)
    return re.sub(r"\s+(?=[*&>,)])|(?<=[<(,])\s+", "", text).replace(" *", "*").replace(" &", "&")


@dataclass
class Param:
    name: str
    written: str  # as written in the header
    expr: str  # the default argument, in C++
    nullable: bool  # an object pointer or reference-counted object: called with null too
    canonical: str  # the type, fully qualified
    header: str  # the header (under src/) of the class it names, or None
    # A list of objects given for reading (by value, const reference or const
    # pointer; a list that may be absent included): called once more with a
    # null entry. The type to build, as withNullElement spells it.
    null_element: str = None
    # The null of a parameter that is no pointer in C++ but carries one (a
    # message's record address), or None.
    null_expr: str = None


@dataclass
class Method:
    cls: str
    name: str
    params: list
    const: bool
    discard: bool  # [[nodiscard]]
    result_header: str  # the header (under src/) of the class the result names, or None
    result: str = "void"  # the result type, fully qualified
    static: bool = False
    native: bool = False  # its signature carries native types (see NATIVE)

    def signature(self):
        return f"{self.name}({', '.join(short(p.written) for p in self.params)})"


class Model:
    def __init__(self, root, table):
        self.root = root
        self.src = os.path.join(root, "src")
        self.table = table
        self.classes = {}  # qualified name -> definition cursor
        self.headers = []
        for folder in table.folders:
            for h in sorted(glob.glob(os.path.join(self.src, folder, "**", "*.h"), recursive=True)):
                self.headers.append(h)
        context = [h for folder in ["kit/kithelper", "kit/graphics", "kit/events", "kit/widgets", "kit/accessibility"] + table.context
                   for h in sorted(glob.glob(os.path.join(self.src, folder, "**", "*.h"), recursive=True))
                   if os.path.abspath(h) not in self.headers]
        text = "".join(f'#include "{h}"\n' for h in context + self.headers)
        tu = ci.Index.create().parse("tables.cpp", args=clang_args(root), unsaved_files=[("tables.cpp", text)],
                                     options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            sys.exit("generate.py: the headers do not parse:\n" + "\n".join(str(d) for d in errors[:20]))
        self.collect(tu.cursor)

    def collect(self, cursor):
        for c in cursor.get_children():
            k = kind(c)
            if k == ci.CursorKind.NAMESPACE:
                self.collect(c)
            elif k in (ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL) and c.is_definition():
                self.classes.setdefault(qualified(c), c)
                self.collect(c)

    def in_table(self, cursor):
        f = cursor.location.file
        return f is not None and any(os.path.abspath(f.name) == h for h in self.headers)

    def bases(self, cursor):
        out = []
        for b in cursor.get_children():
            if kind(b) == ci.CursorKind.CXX_BASE_SPECIFIER:
                d = b.type.get_declaration()
                d = self.classes.get(qualified(d), d)
                out.append(d)
        return out

    def lineage(self, cursor):
        """The class and all its bases, each once, the class first."""
        seen, order, todo = set(), [], [cursor]
        while todo:
            c = todo.pop(0)
            q = qualified(c)
            if q in seen:
                continue
            seen.add(q)
            order.append(c)
            todo.extend(self.bases(c))
        return order

    def is_subject(self, cursor):
        return any(qualified(c) in self.table.roots for c in self.lineage(cursor))

    def subjects(self):
        return sorted((q, c) for q, c in self.classes.items()
                      if self.in_table(c) and self.is_subject(c) and not q.endswith(">"))


def is_override(m):
    return any(kind(a) in (ci.CursorKind.CXX_OVERRIDE_ATTR, ci.CursorKind.CXX_FINAL_ATTR) for a in m.get_children())


def is_nodiscard(m):
    return any(kind(a) == ci.CursorKind.WARN_UNUSED_RESULT_ATTR for a in m.get_children())


def is_deleted(m):
    # Neither the bindings nor the cursor say so; the declaration's last tokens do.
    toks = [t.spelling for t in m.get_tokens()]
    return len(toks) >= 2 and toks[-2:] == ["=", "delete"] or toks[-3:-1] == ["=", "delete"]


def record_of(t):
    """The class a pointer, reference or Ref<T> names, or None."""
    t = t.get_canonical()
    if t.kind in (ci.TypeKind.POINTER, ci.TypeKind.LVALUEREFERENCE, ci.TypeKind.RVALUEREFERENCE):
        t = t.get_pointee().get_canonical()
    if t.kind == ci.TypeKind.RECORD:
        return t
    return None


def canonical(t):
    return t.get_canonical().spelling


SRC = None  # the src/ folder, set by main


def header_of(t, strict=True):
    """The header under src/ that defines the class a type names, or None."""
    for r in records_in(t):
        if qualified(r.get_declaration()).startswith("std::") or r.get_num_template_arguments() > 0:
            continue  # the library's and Ref's: only their arguments need a header
        d = r.get_declaration().get_definition()
        if d is None and not strict:
            continue
        if d is None:
            sys.exit(f"generate.py: no definition of {r.spelling} in the parsed headers: add its folder to the "
                     "table's context")
        f = d.location.file
        if f is not None and os.path.abspath(f.name).startswith(SRC + os.sep):
            return os.path.relpath(os.path.abspath(f.name), SRC)
    return None


def records_in(t):
    """The class types a parameter type names: the pointee or referent, and a Ref's or vector's element."""
    t = t.get_canonical()
    while t.kind in (ci.TypeKind.POINTER, ci.TypeKind.LVALUEREFERENCE, ci.TypeKind.RVALUEREFERENCE):
        t = t.get_pointee().get_canonical()
    if t.kind != ci.TypeKind.RECORD:
        return []
    out = [t]
    for i in range(max(t.get_num_template_arguments(), 0)):
        out += records_in(t.get_template_argument_type(i))
    return out


def param_of(p):
    t = p.type
    written = t.spelling
    c = t.get_canonical()
    nullable = False
    if c.kind == ci.TypeKind.LVALUEREFERENCE:
        pointee = c.get_pointee()
        bare = pointee.spelling.replace("const ", "", 1) if pointee.is_const_qualified() else pointee.spelling
        record = pointee.get_canonical().kind == ci.TypeKind.RECORD
        expr = f"arg<{bare}>(f)" if pointee.is_const_qualified() and not record else f"lvalue<{bare}>(f)"
        # A reference-counted object lent by const reference can be null too.
        nullable = (pointee.is_const_qualified() and record and
                    pointee.get_canonical().spelling.replace("const ", "", 1).startswith("kit::kithelper::Ref<"))
    elif c.kind == ci.TypeKind.RVALUEREFERENCE:
        expr = f"arg<{c.get_pointee().spelling}>(f)"
    else:
        expr = f"arg<{c.spelling}>(f)"
        if c.kind == ci.TypeKind.POINTER:
            pointee = c.get_pointee().get_canonical()
            nullable = (pointee.kind == ci.TypeKind.RECORD and not pointee.spelling.lstrip("const ").startswith("std::")
                        or pointee.kind == ci.TypeKind.VOID)  # a native handle (HANDLE, HGDIOBJ)
        elif c.kind == ci.TypeKind.RECORD and c.spelling.startswith("kit::kithelper::Ref<"):
            nullable = True
    # A native record may be declared only (a handle's, the drawing library's).
    header = header_of(t, strict=not NATIVE.search(c.spelling))
    return carried_address(Param(p.spelling or "value", written, expr, nullable, c.spelling, header, object_list(c)))


def object_list(c):
    """The list type of a parameter that gives a list of objects to read, or None.

    The list is a std::vector (in a std::optional, or behind a const pointer,
    or not) whose elements are object pointers or reference-counted objects."""
    t = c
    if t.kind == ci.TypeKind.LVALUEREFERENCE:
        t = t.get_pointee()
        if not t.is_const_qualified():
            return None  # a list the operation fills
    pointer = t.kind == ci.TypeKind.POINTER
    if pointer:
        t = t.get_pointee()
        if not t.is_const_qualified():
            return None
    t = t.get_canonical()
    bare = t.spelling.replace("const ", "", 1) if t.is_const_qualified() else t.spelling
    vector = t
    if bare.startswith("std::optional<"):
        vector = t.get_template_argument_type(0).get_canonical()
    if not vector.spelling.replace("const ", "", 1).startswith("std::vector<"):
        return None
    e = vector.get_template_argument_type(0).get_canonical()
    if e.kind == ci.TypeKind.POINTER:
        pointee = e.get_pointee().get_canonical()
        if pointee.kind != ci.TypeKind.RECORD or pointee.spelling.removeprefix("const ").startswith("std::"):
            return None
    elif not (e.kind == ci.TypeKind.RECORD and e.spelling.startswith("kit::kithelper::Ref<")):
        return None
    return f"const {bare} *" if pointer else bare


def methods_of(model, cls, every=False):
    """The operations of `cls` the tables call. With every, the static ones and those whose signatures carry native
    types too (of the table's own classes), but those named in EXCLUDED."""
    out = []
    own = every and model.in_table(cls)
    for m in cls.get_children():
        if kind(m) != ci.CursorKind.CXX_METHOD or m.access_specifier != ci.AccessSpecifier.PUBLIC:
            continue
        if m.spelling.startswith("operator") or is_override(m) or is_deleted(m):
            continue
        if (m.is_static_method() and not own) or (own and f"{cls.spelling}.{m.spelling}" in EXCLUDED):
            continue
        args = list(m.get_arguments())
        written = [m.result_type.spelling] + [a.type.spelling for a in args]
        native = (any(NATIVE.search(w) for w in written) or
                  any(NATIVE.search(canonical(a.type)) or re.search(r"\btag[A-Z]", canonical(a.type)) for a in args))
        if native and not own:
            continue
        out.append(Method(qualified(cls), m.spelling, [param_of(a) for a in args], m.is_const_method(),
                          is_nodiscard(m), header_of(m.result_type, strict=False), canonical(m.result_type),
                          m.is_static_method(), native))
    return out


def has_inline_body(m):
    # The bodies are not parsed, and a declaration's extent ends before one:
    # the text after it says.
    end = m.extent.end
    with open(end.file.name, "rb") as f:
        rest = f.read()[end.offset:end.offset + 200].lstrip()
    return rest.startswith(b"{")


def has_code(cls):
    """Whether a class has code of its own: a field, an operation that is virtual and not pure, or one defined
    outside the class. An interface (pure operations, and inline helpers over them) has none."""
    for m in cls.get_children():
        k = kind(m)
        if k == ci.CursorKind.FIELD_DECL:
            return True
        if k != ci.CursorKind.CXX_METHOD or m.is_static_method() or m.is_pure_virtual_method() or is_deleted(m):
            continue
        if m.is_virtual_method() or not has_inline_body(m):
            return True
    return False


def makeable(cls):
    """Whether users can make objects of the class: a public constructor or a public static factory."""
    name = cls.spelling
    for m in cls.get_children():
        if m.access_specifier != ci.AccessSpecifier.PUBLIC:
            continue
        if kind(m) == ci.CursorKind.CONSTRUCTOR and not is_deleted(m):
            return True
        if kind(m) == ci.CursorKind.CXX_METHOD and m.is_static_method() and re.search(
                rf"\b{name}\b", m.result_type.spelling):
            return True
    return False


def call_text(m, null_at=None, receiver="o", element_at=None):
    # A typed null, so an overloaded operation stays one call.
    args = ", ".join((p.null_expr or f"static_cast<{p.canonical}>(nullptr)") if i == null_at else
                     f"withNullElement<{p.null_element}>(f)" if i == element_at else p.expr
                     for i, p in enumerate(m.params))
    call = f"{m.cls}::{m.name}({args})" if m.static else f"{receiver}.{m.name}({args})"
    return f"(void){call}" if m.discard else call


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def shortname(q):
    return q.rsplit("::", 1)[-1]


def interface_methods(model, cls, beside_object=False):
    """The operations of an interface (a class of pure virtual operations only, bases included), or None.

    With beside_object, the interface may also be an Object (whose operations
    have bodies)."""
    out = []
    for c in model.lineage(cls):
        if beside_object and qualified(c) == "kit::kithelper::Object":
            continue
        for m in c.get_children():
            k = kind(m)
            if k == ci.CursorKind.CXX_METHOD and not m.is_static_method():
                if not m.is_pure_virtual_method():
                    return None
                out.append(m)
            elif k == ci.CursorKind.FIELD_DECL:
                return None
    return out


def stub_text(model, q, cls, beside_object=False):
    """A Live<> of an interface: an object whose operations do nothing."""
    methods = interface_methods(model, cls, beside_object)
    if methods is None:
        return None
    body = []
    for m in methods:
        params = ", ".join(canonical(a.type) for a in m.get_arguments())
        result = canonical(m.result_type)
        const = " const" if m.is_const_method() else ""
        ret = "" if result == "void" else " return {};"
        body.append(f"        {result} {m.spelling}({params}){const} override {{{ret} }}")
    # An interface that is an object already gets no second object base.
    bases = [qualified(b.type.get_canonical().get_declaration()) for c in model.lineage(cls) for b in c.get_children()
             if kind(b) == ci.CursorKind.CXX_BASE_SPECIFIER]
    object_base = "" if "kit::kithelper::Object" in bases else "kit::kithelper::Object, "
    # A test program may include two tables that lend the same interface.
    guard = "QL_STUB_" + re.sub(r"\W+", "_", q)
    return "\n".join([
        f"#ifndef {guard}",
        f"#define {guard}",
        "template <>",
        f"struct Live<{q}> {{",
        f"    struct Stub : {object_base}{q} {{",
        *body,
        "    };",
        f"    static {q}* get(Fixture& f) {{ return f.keep(kit::make<Stub>()).get(); }}",
        "};",
        "#endif",
    ])


# Operations that tie two objects: by name, with a parameter naming a class
# of the project. Each needs a row in RELATION_ROWS (see relation_problems).
RELATION_NAMES = {"setParent", "setOwner", "setMenu", "setMenuBar", "setInput", "setCascade", "add", "insert"}
RELATION_ROWS = "tests/support/RelationRows.h"


def relation_operations(model):
    """The relation operations declared by the classes of a table's folders, as "Class.operation(parameters)"."""
    found = set()
    for q, c in model.classes.items():
        if q.endswith(">") or not model.in_table(c):
            continue
        for m in c.get_children():
            if (kind(m) != ci.CursorKind.CXX_METHOD or m.access_specifier != ci.AccessSpecifier.PUBLIC or
                    m.spelling not in RELATION_NAMES or m.is_static_method() or is_override(m)):
                continue
            args = list(m.get_arguments())
            if any(not qualified(r.get_declaration()).startswith("std::") and r.get_num_template_arguments() <= 0
                   for a in args for r in records_in(a.type)):
                found.add(f"{shortname(q)}.{m.spelling}({', '.join(short(a.type.spelling) for a in args)})")
    return found


def relation_problems(root, operations):
    """Each relation operation without a row, and each row that names no operation."""
    text = open(os.path.join(root, RELATION_ROWS), encoding="utf-8").read()
    rows = set(re.findall(r'^\s*\{"([^"]+)",', text, re.M))
    return ([f"{o}: no row in {RELATION_ROWS}" for o in sorted(operations - rows)] +
            [f"{r}: a row of {RELATION_ROWS} that names no operation" for r in sorted(rows - operations)])


def generate(root, table, relations=None):
    """The tables of `table`: (path under the repository, text) pairs. The relation operations of its folders are
    added to `relations`."""
    model = Model(root, table)
    if relations is not None:
        relations |= relation_operations(model)
    out = []
    if table.disposed:
        out.append((table.out, disposed_text(model, table)))
    if table.limits:
        out.append((table.limits, limits_text(model, table)))
    if table.listeners:
        out.append((table.listeners, listeners_text(model, table)))
    if table.lifetimes:
        out.append((table.lifetimes, lifetimes_text(model, table)))
    if table.name in RELATION_CONTAINERS:
        out.append(relation_containers(model, table))
    return out


def stubs_for(model, table, lines):
    """The Live<> of each interface the calls lend (see stub_text)."""
    stubs = []
    lent = r"arg<([\w:]+) \*>|Ref<([\w:]+)>" if table.ref_stubs else r"arg<([\w:]+) \*>()"
    for q in sorted({a or b for a, b in re.findall(lent, "\n".join(lines))}):
        c = model.classes.get(q)
        if c is not None and c.is_abstract_record():
            text = stub_text(model, q, c, table.ref_stubs)
            if text:
                stubs.append(text)
    return stubs


def sampled_subjects(model, table, subjects):
    """The subjects that need a sample of their own (see disposed_text)."""
    abstract = {q for q, c in subjects if c.is_abstract_record() or not makeable(c)}
    concrete = [c for q, c in subjects if q not in abstract]
    return [(q, c) for q, c in subjects
            if q not in abstract or (table.every_class and has_code(c)) or
            not any(q in {qualified(b) for b in model.lineage(d)} for d in concrete)]


def declaring_classes(model, subjects):
    """Every class whose operations a subject has, by qualified name."""
    declaring = {}
    for _, c in subjects:
        for b in model.lineage(c):
            q = qualified(b)
            if q != "kit::kithelper::Object" and not q.startswith("std::"):
                declaring.setdefault(q, b)
    return declaring


def disposed_text(model, table):
    subjects = model.subjects()
    declaring = declaring_classes(model, subjects)
    lines = []
    headers = set(os.path.relpath(h, model.src) for h in model.headers)
    n_ops = n_null = n_elements = 0
    # Each declaring class's operations, then those of the parts it has.
    sources = []
    for q in sorted(declaring):
        sources.append((q, q, declaring[q], "o"))
        for part, (owner, receiver) in sorted(table.parts.items()):
            if owner == q:
                if part not in model.classes:
                    sys.exit(f"generate.py: the part {part} is not defined in the parsed headers")
                sources.append((q, part, model.classes[part], receiver))
    for q, named, cls, receiver in sources:
        f = cls.location.file
        if f is not None and os.path.abspath(f.name).startswith(SRC + os.sep):
            headers.add(os.path.relpath(os.path.abspath(f.name), SRC))
        for m in methods_of(model, cls, table.every_operation):
            headers.update(h for h in [m.result_header] + [p.header for p in m.params] if h)
            key = f"{shortname(named)}.{m.signature()}"
            # A static operation has no disposed state: only its null calls,
            # made once.
            null_call = f"staticNullCall<{q}>" if m.static else f"nullCall<{q}>"
            lambda_ = "[]([[maybe_unused]] Fixture& f)" if m.static else f"[]([[maybe_unused]] Fixture& f, {q}& o)"
            if not m.static:
                lines.append(f"    call<{q}>({cstr(key)}, {lambda_} {{ {call_text(m, receiver=receiver)}; }}),")
            n_ops += 1
            for i, p in enumerate(m.params):
                if p.nullable:
                    nkey = f"{key} {p.name}=null"
                    lines.append(f"    {null_call}({cstr(nkey)}, {lambda_} {{ {call_text(m, i, receiver)}; }}),")
                    n_null += 1
                if p.null_element:
                    nkey = f"{key} {p.name}[0]=null"
                    lines.append(f"    {null_call}({cstr(nkey)}, {lambda_} {{ "
                                 f"{call_text(m, receiver=receiver, element_at=i)}; }}),")
                    n_elements += 1
    # Interfaces an operation takes get a Live<> that does nothing.
    stubs = stubs_for(model, table, lines)
    # A class that cannot be made by itself is sampled through its concrete
    # descendants; one with none in the table needs a sample of its own, and
    # so does every class with code of its own where the table says so.
    sampled = sampled_subjects(model, table, subjects)
    folders = ", ".join(f"src/{f}" for f in table.folders)
    out = [
        f"// The {table.name} table: generated by tools/api-calls/generate.py from the headers of",
        f"// {folders}. Do not edit: the native test run regenerates it and",
        "// fails when it differs, so a new operation is listed without anyone",
        "// remembering it.",
        f"// {len(subjects)} classes ({len(sampled)} sampled), {len(declaring)} declaring classes, {n_ops} operations,",
        f"// {n_null} null arguments, {n_elements} lists with a null element.",
        "// clang-format off",
        "",
    ]
    out += [f'#include "{h}"' for h in sorted(headers)]
    out += ["", "namespace api_calls {", ""]
    for text in stubs:
        out += [text, ""]
    out += ["inline const std::vector<Subject> subjects = {"]
    for q, _ in sampled:
        out.append(f"    subject<{q}>({cstr(q)}),")
    out += ["};", "", "inline const std::vector<Call> calls = {"] + lines + ["};", "", "}  // namespace api_calls", "",
                                                                          "// clang-format on", ""]
    return "\n".join(out)


# ---- The integer table ----------------------------------------------------------------------------------------------

# Parameter and field types the integer table varies, and the value set each
# takes (Extreme in support/LimitCalls.h).
NUMBERS = {"int": "Int", "float": "Real", "double": "Real"}


# Value records whose number fields the integer table varies, one at a time:
# the helper that makes one (support/LimitCalls.h) and its fields in order.
VALUE_RECORDS = {"kit::graphics::Point": ("limitPoint", ("x", "y")),
                 "kit::graphics::Rectangle": ("limitRectangle", ("x", "y", "width", "height"))}


def value_record(p):
    return re.sub(r"\bconst\b|[*&]", "", p.canonical).strip()


def value_fields(p, every_record):
    """The fields of a value-record parameter (by value, reference or address) tried one at a time: a point's
    coordinates, and with every_record (the operations only the every_operation tables list) a rectangle's too, and
    "all" (every field at once)."""
    record = value_record(p)
    if every_record and record in VALUE_RECORDS:
        # And every field at the extreme at once: an end plus a size.
        return VALUE_RECORDS[record][1] + ("all",)
    if record == "kit::graphics::Point":
        return VALUE_RECORDS[record][1]
    return ()


def point_expr(p, coordinate):
    """The argument for a value-record parameter: the value tried in one field, the other numbers' value in the
    others."""
    maker, fields = VALUE_RECORDS[value_record(p)]
    values = ", ".join("v.i" if coordinate in (f, "all") else "v.other" for f in fields)
    return f"{maker}({values})" if p.canonical.endswith("*") else f"*{maker}({values})"


def number_expr(p, varied):
    """The argument for a number parameter: the value tried, or the other number parameters' value."""
    if varied:
        return "v.i" if p.canonical == "int" else f"static_cast<{p.canonical}>(v.d)"
    return "v.other" if p.canonical == "int" else p.expr


def reads_only(m):
    """Whether an operation only answers about the object: a const one, or one that asks (gets, tests, finds,
    computes, measures or maps a point) and answers something. The integer test keeps its sample for it and paints
    only after its last value."""
    asks = r"(get|is|has|compute|indexOf|contains|intersects|find|textExtent|minimum|to)([A-Z]|$)"
    return m.const or (m.result != "void" and re.match(asks, m.name) is not None)


def limits_call_text(m, at, receiver="o", coordinate=None):
    args = ", ".join(point_expr(p, coordinate) if i == at and coordinate else
                     number_expr(p, i == at) if p.canonical in NUMBERS and (i == at or p.canonical == "int") else
                     p.expr for i, p in enumerate(m.params))
    call = f"{m.cls}::{m.name}({args})" if m.static else f"{receiver}.{m.name}({args})"
    return f"(void){call}" if m.discard else call


def names_widgets(m):
    """Whether an operation's signature names a widget (not made in window-free builds)."""
    return any(p.canonical.startswith(("kit::widgets::", "const kit::widgets::")) or
               "kit::widgets::" in p.canonical for p in m.params)


def is_layout_data(model, table, q, c):
    return model.in_table(c) and shortname(q).endswith("Data")


def field_classes(model, table):
    """The classes whose public number fields the table sets: the layouts and layout data of its folders (the
    toolkit names every layout data class "...Data"), and the classes their public fields hold."""
    if not table.field_roots:
        return []
    found = {}
    for q, c in model.classes.items():
        if q.endswith(">") or not model.in_table(c):
            continue
        if any(qualified(b) in table.field_roots for b in model.lineage(c)) or is_layout_data(model, table, q, c):
            found[q] = c
    todo = list(found.values())
    while todo:
        c = todo.pop()
        for f in c.get_children():
            if kind(f) != ci.CursorKind.FIELD_DECL or f.access_specifier != ci.AccessSpecifier.PUBLIC:
                continue
            for r in records_in(f.type):
                d = r.get_declaration()
                q = qualified(d)
                if q.startswith("std::") or q.startswith("kit::kithelper::") or r.get_num_template_arguments() > 0:
                    continue
                d = model.classes.get(q)
                if d is not None and q not in found:
                    found[q] = d
                    todo.append(d)
    return sorted(found.items())


def number_fields(c):
    for f in c.get_children():
        if (kind(f) == ci.CursorKind.FIELD_DECL and f.access_specifier == ci.AccessSpecifier.PUBLIC and
                not f.type.is_const_qualified() and canonical(f.type) in NUMBERS):
            yield f


def overrides_here(model, cls, name):
    """Whether a class of the table in the lineage of `cls` overrides the operation `name`."""
    for c in model.lineage(cls):
        if not model.in_table(c):
            continue
        if any(kind(m) == ci.CursorKind.CXX_METHOD and m.spelling == name and is_override(m) for m in c.get_children()):
            return True
    return False


def typed_listeners(model, cls):
    """The typed listeners a class takes: (its add operation, the listener interface) for every public
    add...Listener operation of the class and its bases in the table whose one parameter is a pointer to an
    interface of the table's folders."""
    found = []
    for c in model.lineage(cls):
        if not model.in_table(c):
            continue
        for m in c.get_children():
            if (kind(m) != ci.CursorKind.CXX_METHOD or m.access_specifier != ci.AccessSpecifier.PUBLIC or
                    not re.fullmatch(r"add\w*Listener", m.spelling)):
                continue
            args = list(m.get_arguments())
            if len(args) != 1 or args[0].type.get_canonical().kind != ci.TypeKind.POINTER:
                continue
            listener = model.classes.get(qualified(args[0].type.get_canonical().get_pointee().get_declaration()))
            if listener is not None and model.in_table(listener) and interface_methods(model, listener, True):
                found.append((m.spelling, listener))
    return found


def event_of(method):
    """The event class a listener operation receives by pointer, or None."""
    args = list(method.get_arguments())
    if len(args) != 1 or args[0].type.get_canonical().kind != ci.TypeKind.POINTER:
        return None
    return args[0].type.get_canonical().get_pointee().get_declaration()


def listener_text(model, q, listener):
    """A listener of the interface `q` that hands every event to `on` with the operation's index."""
    name = "LimitListener_" + re.sub(r"\W+", "_", q)
    body = []
    for i, m in enumerate(interface_methods(model, listener, True)):
        params = ", ".join(canonical(a.type) for a in m.get_arguments())
        body.append(f"    void {m.spelling}({params} e) override {{ on({i}, e); }}")
    return name, "\n".join([
        f"struct {name} final : kit::kithelper::Object, {q} {{",
        f"    explicit {name}(std::function<void(int, void*)> f) : on(std::move(f)) {{}}",
        "    std::function<void(int, void*)> on;",
        *body,
        "};",
    ])


def event_limits(model, table, subjects):
    """The event-field calls: for every typed listener a subject takes, every operation of the listener and every
    public number field of the event it receives, a listener that sets the field to the extreme (and gives the
    event's image fields an image, which the event's sender draws at the place the numbers say). The test's
    sample makes the events after the call; each value gets a fresh sample."""
    lines, listeners, headers = [], {}, set()
    for q, c in subjects:
        for add, listener in typed_listeners(model, c):
            lq = qualified(listener)
            for i, m in enumerate(interface_methods(model, listener, True)):
                event = event_of(m)
                if event is None:
                    continue
                eq = qualified(event)
                eclass = model.classes.get(eq)
                if eclass is None:
                    continue
                listeners.setdefault(lq, listener_text(model, lq, listener))
                headers.update(os.path.relpath(os.path.abspath(x.location.file.name), SRC)
                               for x in (c, listener, eclass))
                images = [f.spelling for b in model.lineage(eclass) for f in b.get_children()
                          if kind(f) == ci.CursorKind.FIELD_DECL and f.access_specifier == ci.AccessSpecifier.PUBLIC
                          and canonical(f.type) == "kit::kithelper::Ref<kit::graphics::Image>"]
                for b in model.lineage(eclass):
                    for fd in number_fields(b):
                        t = canonical(fd.type)
                        value = "v.i" if t == "int" else f"static_cast<{t}>(v.d)"
                        give = "".join(f" e->{im} = arg<kit::kithelper::Ref<kit::graphics::Image>>(f);"
                                       for im in images)
                        key = f"{shortname(lq)}.{m.spelling}({shortname(eq)}*) {fd.spelling}"
                        lines.append(
                            f"    limitEvent<{q}>({cstr(key)}, Number::{NUMBERS[t]}, [](Fixture& f, {q}& o, "
                            f"const Extreme& v) {{ o.{add}(f.keep(kit::make<{listeners[lq][0]}>([&f, v](int at, "
                            f"void* p) {{ if (at != {i}) return; auto* e = static_cast<{eq}*>(p); e->{fd.spelling} = "
                            f"{value};{give} }})).get()); }}),")
    return lines, [text for _, text in sorted(listeners.values())], headers


def limits_text(model, table):
    """Every public operation of the table's subjects with a number parameter, once per such parameter (called
    with each extreme there, the other integer parameters at one value), and every public number field of the
    layouts and layout data (set to each extreme, then laid out)."""
    # A class is sampled for what it does: an abstract class is reached
    # through its concrete descendants here, whatever the disposed table asks.
    table = dataclasses.replace(table, every_class=False)
    subjects = model.subjects() if table.roots else []
    subjects += [(q, c) for q, c in sorted(model.classes.items())
                 if q in table.limit_roots and q not in {s for s, _ in subjects}]
    fields = field_classes(model, table)
    # The layout data's operations are tried too.
    subjects += [(q, c) for q, c in fields if q not in {s for s, _ in subjects}]
    declaring = declaring_classes(model, subjects)
    sources = []
    for q in sorted(declaring):
        sources.append((q, q, declaring[q], "o"))
        for part, (owner, receiver) in sorted(table.parts.items()):
            if owner == q:
                sources.append((q, part, model.classes[part], receiver))
    lines, headers = [], set()
    n_ops = n_params = n_fields = 0
    sampled_now = sampled_subjects(model, table, subjects)
    for q, named, cls, receiver in sources:
        for m in methods_of(model, cls, table.every_operation):
            if not table.disposed and names_widgets(m):
                continue  # window-free: no widget to give
            varied = [(i, None) for i, p in enumerate(m.params) if p.canonical in NUMBERS]
            varied += [(i, xy) for i, p in enumerate(m.params)
                       for xy in value_fields(p, m.static or m.native or table.every_operation)]
            if not varied:
                continue
            # An operation of a layer below is that layer's table's to try;
            # here only on the classes whose own code overrides it.
            only = ""
            if not model.in_table(cls):
                owners = [s for s, c in sampled_now if overrides_here(model, c, m.name)]
                if not owners:
                    continue
                only = ", {" + ", ".join(cstr(o) for o in owners) + "}"
            n_ops += 1
            f = cls.location.file
            headers.add(os.path.relpath(os.path.abspath(f.name), SRC))
            headers.update(h for h in [m.result_header] + [p.header for p in m.params] if h)
            key = f"{shortname(named)}.{m.signature()}"
            for i, xy in varied:
                n_params += 1
                maker = "limitStatic" if m.static else "limitQuery" if reads_only(m) else "limitCall"
                name = m.params[i].name + ("." + xy if xy else "")
                number = "Int" if xy else NUMBERS[m.params[i].canonical]
                receiver_param = "" if m.static else f", {q}& o"
                lines.append(f"    {maker}<{q}>({cstr(key + ' ' + name)}, "
                             f"Number::{number}, []([[maybe_unused]] Fixture& f{receiver_param}, "
                             f"[[maybe_unused]] const Extreme& v) {{ {limits_call_text(m, i, receiver, xy)}; }}{only}),")
    for q, c in fields:
        for fd in number_fields(c):
            n_fields += 1
            f = c.location.file
            headers.add(os.path.relpath(os.path.abspath(f.name), SRC))
            value = "v.i" if canonical(fd.type) == "int" else f"static_cast<{canonical(fd.type)}>(v.d)"
            lines.append(f"    limitField<{q}>({cstr(shortname(q) + '.' + fd.spelling)}, "
                         f"Number::{NUMBERS[canonical(fd.type)]}, [](Fixture&, {q}& o, const Extreme& v) {{ "
                         f"o.{fd.spelling} = {value}; }}),")
    n_events = 0
    listeners = []
    if table.event_fields:
        events, listeners, more = event_limits(model, table, subjects)
        lines += events
        headers |= more
        n_events = len(events)
    stubs = stubs_for(model, table, lines)
    # A class none of whose classes has a call here needs no sample.
    called = set(re.findall(r"limit(?:Call|Query|Field|Event)<([\w:]+)>", "\n".join(lines)))
    sampled = [(q, c) for q, c in sampled_subjects(model, table, subjects)
               if called & {qualified(b) for b in model.lineage(c)}]
    headers.update(os.path.relpath(os.path.abspath(c.location.file.name), SRC) for _, c in sampled)
    folders = ", ".join(f"src/{f}" for f in table.folders)
    out = [
        f"// The {table.name} integer table: generated by tools/api-calls/generate.py from the",
        f"// headers of {folders}. Do not edit: the native test run",
        "// regenerates it and fails when it differs, so a new operation or field",
        "// is tried without anyone remembering it.",
        f"// {len(sampled)} sampled classes, {n_ops} operations with {n_params} number parameters (a point's",
        f"// coordinates counted apart), {n_fields} number fields" + (f", {n_events} event fields set by listeners." if table.event_fields else "."),
        "// clang-format off",
        "",
    ]
    out += [f'#include "{h}"' for h in sorted(headers)]
    if native_records_used(lines):
        out.append('#include "support/NativeLimits.h"')
    out += ["", "namespace api_calls {", ""]
    for text in stubs + listeners:
        out += [text, ""]
    out += ["inline const std::vector<Subject> limitSubjects = {"]
    out += [f"    subject<{q}>({cstr(q)})," for q, _ in sampled]
    out += ["};", "", "inline const std::vector<LimitCall> limitCalls = {"] + lines
    out += ["};", "", "}  // namespace api_calls", "", "// clang-format on", ""]
    return "\n".join(out)


# ---- Native parameters of the every_operation tables ----------------------------------------------------------------

# A message's second parameter carries the address of the record the message
# describes (a notification's header, an item to draw or measure, a window's
# new place) for many messages: any sender can post one with none, so a
# handler is tried with 0 there too, as a null.
CARRIED_ADDRESS = {"LPARAM"}


def carried_address(param):
    if param.written in CARRIED_ADDRESS:
        return dataclasses.replace(param, nullable=True, null_expr=f"{param.written}{{0}}")
    return param


# The system's own value records, varied like the toolkit's (support/NativeLimits.h makes them).
VALUE_RECORDS.update({"tagRECT": ("limitRECT", ("left", "top", "right", "bottom")),
                      "tagPOINT": ("limitPOINT", ("x", "y")),
                      "_POINTL": ("limitPOINTL", ("x", "y")),
                      "tagSIZE": ("limitSIZE", ("cx", "cy"))})
NATIVE_RECORDS = {"tagRECT", "tagPOINT", "_POINTL", "tagSIZE"}


def native_records_used(lines):
    """Whether a table's calls make native value records (its text includes their helpers then)."""
    return any(re.search(rf"\b{VALUE_RECORDS[r][0]}\(", line) for r in NATIVE_RECORDS for line in lines)


# ---- The listener table ---------------------------------------------------------------------------------------------

# The calls by which a class sends an event type or asks whether anyone
# listens to one (so it sends it): made by the class on itself (no receiver,
# or `this`). Registering a typed listener is no proof: a selection listener
# takes the default selection too, which not every class sends.
SENDS = re.compile(r"(?<![\w.>])(?:this->)?(?:send\w*|post\w*|notify\w*|relay|hooks|isListening|filters)\s*\(")
EVENT_NAME = re.compile(r"\b(?:KIT|DND|StyledTextEvent|EventType)::(\w+)")
DEFINITION = re.compile(r"^[A-Za-z][^\n;]*?\b(\w+)::~?\w+\s*\(", re.M)
# The base widget's handlers of window messages and what they call.
WINDOW_CODE = re.compile(r"^[^\n(]*::(wm\w+|button\w+|sendDrag\w*|showMenu)\s*\(")


def event_types(root):
    text = open(os.path.join(root, "src/kit/KIT.h"), encoding="utf-8").read()
    body = re.search(r"enum class EventType : int \{(.*?)\n\};", text, re.S).group(1)
    return [n for n in re.findall(r"^\s+(\w+) = ", body, re.M) if n != "None"]


def call_arguments(text, start):
    """The text of a call's arguments, from just after its opening parenthesis."""
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        i += 1
    return text[start:i]


def events_in(text, known):
    found = set()
    for m in SENDS.finditer(text):
        args = call_arguments(text, m.end())
        found.update(n for n in EVENT_NAME.findall(args) if n in known)
        # An event type chosen before the call, in a variable of its own.
        variable = re.match(r"\s*([a-z]\w*)\s*[,)]", args)
        if variable:
            for assigned in re.finditer(rf"\b{variable.group(1)}\s*=\s*([^;]*);", text):
                found.update(n for n in EVENT_NAME.findall(assigned.group(1)) if n in known)
    return found


class SentEvents:
    """The event types each class sends, read from its code: the definitions of its operations in the sources
    beside its header, and the inline ones in its class body."""

    def __init__(self, root):
        self.known = set(event_types(root))
        self.by_folder = {}

    def code(self, folder):
        if folder not in self.by_folder:
            segments = {}
            for path in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
                text = open(path, encoding="utf-8").read()
                marks = list(DEFINITION.finditer(text))
                for i, m in enumerate(marks):
                    end = marks[i + 1].start() if i + 1 < len(marks) else len(text)
                    segments.setdefault(m.group(1), []).append(text[m.start():end])
            self.by_folder[folder] = segments
        return self.by_folder[folder]

    def of(self, cls, windowless=False):
        """With windowless, not the events the class's window-message handlers send."""
        f = cls.location.file
        if f is None:
            return set()
        header = os.path.abspath(f.name)
        found = set()
        for segment in self.code(os.path.dirname(header)).get(cls.spelling, []):
            if not windowless or not WINDOW_CODE.match(segment):
                found |= events_in(segment, self.known)
        with open(header, encoding="utf-8") as h:
            body = h.read()[cls.extent.start.offset:cls.extent.end.offset]
        return found | events_in(body, self.known)


def canonical_field(cls, name):
    for f in cls.get_children():
        if kind(f) == ci.CursorKind.FIELD_DECL and f.spelling == name:
            return canonical(f.type)
    return None


def is_query(m):
    return not m.params and re.match(r"(get|is|has)[A-Z]", m.name)


def listeners_text(model, table):
    """Every widget class of the table with the event types it and its bases send, and the queries (public
    operations get*, is*, has* without parameters) of every class they have, asked after each listener."""
    sent = SentEvents(model.root)
    subjects = [(q, c) for q, c in model.subjects()
                if any(qualified(b) == "kit::widgets::Widget" for b in model.lineage(c))]
    sampled = sampled_subjects(model, table, subjects)
    declaring = declaring_classes(model, subjects)
    rows, queries, headers = [], [], set()
    n_events = 0
    for q, c in sampled:
        events = set()
        control = any(qualified(b) == "kit::widgets::Control" for b in model.lineage(c))
        for b in model.lineage(c):
            # The base widget's window-message code runs for controls only:
            # other widgets have no window of their own.
            events |= sent.of(b, windowless=qualified(b) == "kit::widgets::Widget" and not control)
        n_events += len(events)
        names = ", ".join(f"kit::EventType::{e}" for e in sorted(events, key=lambda e: event_types(model.root).index(e)))
        rows.append(f"    listenerSubject<{q}>({cstr(q)}, {{{names}}}),")
        f = c.location.file
        headers.add(os.path.relpath(os.path.abspath(f.name), SRC))
    headers.add("kit/events/Event.h")
    for q in sorted(declaring):
        cls = declaring[q]
        for m in methods_of(model, cls):
            if not is_query(m):
                continue
            f = cls.location.file
            headers.add(os.path.relpath(os.path.abspath(f.name), SRC))
            if m.result_header:
                headers.add(m.result_header)
            queries.append(f"    query<{q}>({cstr(shortname(q) + '.' + m.signature())}, "
                           f"[]({q}& o) {{ (void)o.{m.name}(); }}),")
    folders = ", ".join(f"src/{f}" for f in table.folders)
    out = [
        f"// The {table.name} listener table: generated by tools/api-calls/generate.py from the",
        f"// headers and sources of {folders} and the classes they derive from. Do",
        "// not edit: the native test run regenerates it and fails when it differs,",
        "// so a new event a class sends is tried without anyone listing it.",
        f"// {len(sampled)} widget classes, {n_events} class and event type pairs, {len(queries)} queries.",
        "// clang-format off",
        "",
    ]
    out += [f'#include "{h}"' for h in sorted(headers)]
    names = event_types(model.root)
    out += ["", "namespace api_calls {", "", "inline const std::map<kit::EventType, std::string> eventNames = {"]
    out += [f"    {{kit::EventType::{n}, {cstr(n)}}}," for n in names]
    event = model.classes.get("kit::events::Event")
    fields = [f.spelling for f in number_fields(event)] if event is not None else []
    out += ["};", "", "// Every public number field of an event record set to one value.",
            "inline void setEventNumbers([[maybe_unused]] kit::events::Event& e, [[maybe_unused]] int v) {"]
    out += [f"    e.{f} = v;" for f in fields if canonical_field(event, f) == "int"]
    out += ["}", "", "inline const std::vector<ListenerSubject> listenerSubjects = {"] + rows
    out += ["};", "", "inline const std::vector<Query> queries = {"] + queries
    out += ["};", "", "}  // namespace api_calls", "", "// clang-format on", ""]
    return "\n".join(out)


# ---- The lifetime classes -------------------------------------------------------------------------------------------

def lifetimes_text(model, table):
    """Every class of the table's folders users can make (support/Lifetimes.h): its lifetime table needs a row for
    each, so a class added to a header fails the table's coverage test until someone says how it ends."""
    names = [q for q, c in model.subjects() if not c.is_abstract_record() and makeable(c)]
    folders = ", ".join(f"src/{f}" for f in table.folders)
    out = [
        f"// The classes of the {table.name} layer that can be made: generated by",
        f"// tools/api-calls/generate.py from the headers of {folders}.",
        "// Do not edit: the native test run regenerates it and fails when it differs.",
        "// clang-format off",
        "",
        "#include <string>",
        "#include <vector>",
        "",
        "namespace lifetime_classes {",
        "",
        f"inline const std::vector<std::string> {table.name} = {{",
    ]
    out += [f"    {cstr(q)}," for q in names]
    out += ["};", "", "}  // namespace lifetime_classes", "", "// clang-format on", ""]
    return "\n".join(out)

# ---- The style bits of the sample states ----------------------------------------------------------------------------

# The style bits that enter a size, layout or scroll computation: a widget made
# with one is measured, laid out and scrolled another way.
STATE_BITS = ["BORDER", "CHECK", "VIRTUAL", "MULTI", "WRAP", "H_SCROLL", "V_SCROLL", "FULL_SELECTION", "VERTICAL",
              "FLAT", "SEPARATOR", "ARROW"]
STATE_FOLDER = "kit/widgets"
STATE_OUT = "tests/kit/widgets/SampleStateBits.inc"


def state_bits(root):
    """The STATE_BITS each class of STATE_FOLDER tests in its own sources or those of a base class there: class ->
    sorted bits. A class's sources are the files named after it, and those whose name starts with it and with no
    longer class name (Table.cpp, TableDraw.cpp; TableItem.cpp is the item's)."""
    folder = os.path.join(root, "src", STATE_FOLDER)
    bases = {}
    for h in sorted(glob.glob(os.path.join(folder, "*.h"))):
        text = open(h, encoding="utf-8").read()
        for name, base in re.findall(r"^class\s+(\w+)(?:\s+final)?\s*:\s*public\s+(?:[\w:]+::)?(\w+)", text, re.M):
            bases[name] = base
        for name in re.findall(r"^class\s+(\w+)(?:\s+final)?\s*[:{]", text, re.M):
            bases.setdefault(name, None)
    own = {name: set() for name in bases}
    pattern = re.compile(r"KIT::(" + "|".join(STATE_BITS) + r")\b")
    for source in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
        stem = os.path.splitext(os.path.basename(source))[0]
        owners = [n for n in bases if stem == n or (stem.startswith(n) and stem[len(n)].isupper())]
        if not owners:
            continue
        owner = max(owners, key=len)
        own[owner] |= set(pattern.findall(open(source, encoding="utf-8").read()))

    def all_bits(name, seen=()):
        if name not in own or name in seen:
            return set()
        return own[name] | all_bits(bases.get(name), seen + (name,))

    return {name: sorted(all_bits(name), key=STATE_BITS.index) for name in sorted(own) if all_bits(name)}


def state_bits_text(root):
    """The style bits each widget class's computations test (state_bits): the sample states' table must try each
    class with each, so a bit a class starts to test fails its coverage test until someone gives it a state."""
    rows = [f"    {{{cstr('kit::widgets::' + name)}, {{{', '.join(f'{{kit::KIT::{b}, {cstr(b)}}}' for b in bits)}}}}},"
            for name, bits in state_bits(root).items()]
    out = [
        "// The style bits that enter a size, layout or scroll computation, per class: generated by",
        f"// tools/api-calls/generate.py from the sources of src/{STATE_FOLDER} (the bits a",
        "// class or a base class tests). Do not edit: the native test run regenerates",
        "// it and fails when it differs.",
        "// clang-format off",
        "",
        "#include <map>",
        "#include <string>",
        "#include <utility>",
        "#include <vector>",
        "",
        '#include "kit/KIT.h"',
        "",
        "namespace sample_states {",
        "",
        "inline const std::map<std::string, std::vector<std::pair<int, std::string>>> computationBits = {",
    ]
    out += rows
    out += ["};", "", "}  // namespace sample_states", "", "// clang-format on", ""]
    return "\n".join(out)


# ---- Mirroring among the style bits of the sample states ------------------------------------------------------------

# A widget laid out right to left mirrors its window, its drawing and its
# scrolling: a class whose sources (or a base's) test the bit is tried mirrored.
STATE_BITS.append("RIGHT_TO_LEFT")
# ---- The style bits of the other layers' sample states ---------------------------------------------------------

# By layer: the folders of its classes (the first names their namespace, as
# the folder does), the folders of base classes whose bits its classes
# inherit, and the table written for its sample states test.
STATE_LAYERS = {
    "custom": (["kit/custom", "kit/zentavo"], ["kit/widgets"], "tests/kit/custom/SampleStateBits.inc"),
    "viewers": (["kitx/ui/viewers"], [], "tests/kitx/ui/viewers/SampleStateBits.inc"),
    "dnd": (["kit/dnd"], [], "tests/kit/dnd/SampleStateBits.inc"),
}


def classes_and_sources(root, folder):
    """(bases, own): each class declared in folder's headers with its base's short name, and the STATE_BITS its
    sources (named as state_bits reads them) test."""
    path = os.path.join(root, "src", folder)
    bases = {}
    for h in sorted(glob.glob(os.path.join(path, "*.h"))):
        text = open(h, encoding="utf-8").read()
        for name, base in re.findall(r"^class\s+(\w+)(?:\s+final)?\s*:\s*public\s+(?:[\w:]+::)?(\w+)", text, re.M):
            bases[name] = base
        for name in re.findall(r"^class\s+(\w+)(?:\s+final)?\s*[:{]", text, re.M):
            bases.setdefault(name, None)
    own = {name: set() for name in bases}
    pattern = re.compile(r"KIT::(" + "|".join(STATE_BITS) + r")\b")
    for source in sorted(glob.glob(os.path.join(path, "*.cpp"))):
        stem = os.path.splitext(os.path.basename(source))[0]
        owners = [n for n in bases if stem == n or (stem.startswith(n) and stem[len(n)].isupper())]
        if owners:
            own[max(owners, key=len)] |= set(pattern.findall(open(source, encoding="utf-8").read()))
    return bases, own


def layer_state_bits(root, folders, base_folders):
    """Qualified class -> the STATE_BITS it or a base class tests, for the classes of folders (bases looked up in
    folders, then base_folders)."""
    bases, own, names = {}, {}, {}
    for folder in list(base_folders) + list(folders):
        b, o = classes_and_sources(root, folder)
        bases.update(b)
        own.update(o)
        if folder in folders:
            for name in b:
                names[name] = folder.replace("/", "::") + "::" + name

    def all_bits(name, seen=()):
        if name not in own or name in seen:
            return set()
        return own[name] | all_bits(bases.get(name), seen + (name,))

    return {names[n]: sorted(all_bits(n), key=STATE_BITS.index) for n in sorted(names, key=names.get) if all_bits(n)}


def layer_state_bits_text(root, layer):
    """The layer's counterpart of state_bits_text, for its sample states test."""
    folders, base_folders, _ = STATE_LAYERS[layer]
    rows = [f"    {{{cstr(q)}, {{{', '.join(f'{{kit::KIT::{b}, {cstr(b)}}}' for b in bits)}}}}},"
            for q, bits in layer_state_bits(root, folders, base_folders).items()]
    names = ", ".join(f"src/{f}" for f in folders)
    out = [
        "// The style bits that enter a size, layout or scroll computation, per class of",
        f"// the {layer} layer: generated by tools/api-calls/generate.py from the sources",
        f"// of {names} (the bits a class or a base class tests).",
        "// Do not edit: the native test run regenerates it and fails when it differs.",
        "// clang-format off",
        "",
        "#include <map>",
        "#include <string>",
        "#include <utility>",
        "#include <vector>",
        "",
        '#include "kit/KIT.h"',
        "",
        "namespace sample_states {",
        "",
        "inline const std::map<std::string, std::vector<std::pair<int, std::string>>> computationBits = {",
    ]
    out += rows
    out += ["};", "", "}  // namespace sample_states", "", "// clang-format on", ""]
    return "\n".join(out)


# ---- The properties of the forms library's sample states -----------------------------------------------------

# The forms library has no style bits: its controls take the properties that
# enter a size, layout or scroll computation through setters (setBorderStyle,
# setScrollSize...). Each class of the library that has one (its own or a
# base class's) is listed with them, for its sample states test.
FORMS_STATE_PROPERTIES = ["BorderStyle", "FormBorderStyle", "Multiline", "WordWrap", "ScrollBars", "AutoSize", "Dock",
                          "ScrollSize"]
FORMS_STATE_OUT = "tests/forms/SampleStateProperties.inc"


def forms_state_properties(root):
    """Qualified class -> the FORMS_STATE_PROPERTIES whose setter it or a public base class declares."""
    setter = re.compile(r"\bvoid\s+set(" + "|".join(FORMS_STATE_PROPERTIES) + r")\s*\(")
    heads = re.compile(r"^class\s+(\w+)(?:\s+final)?\s*(?::\s*public\s+(?:[\w:]+::)?(\w+))?[^;{]*\{", re.M)
    bases, own, names = {}, {}, {}
    for h in sorted(glob.glob(os.path.join(root, "src", "forms", "**", "*.h"), recursive=True)):
        text = open(h, encoding="utf-8").read()
        folder = os.path.relpath(os.path.dirname(h), os.path.join(root, "src"))
        found = list(heads.finditer(text))
        for i, m in enumerate(found):
            body = text[m.end():found[i + 1].start() if i + 1 < len(found) else len(text)]
            name = m.group(1)
            bases[name] = m.group(2)
            own[name] = set(setter.findall(body))
            names[name] = folder.replace("/", "::") + "::" + name

    def all_props(name, seen=()):
        if name not in own or name in seen:
            return set()
        return own[name] | all_props(bases.get(name), seen + (name,))

    return {names[n]: sorted(all_props(n), key=FORMS_STATE_PROPERTIES.index)
            for n in sorted(names, key=names.get) if all_props(n)}


def forms_state_properties_text(root):
    rows = [f"    {{{cstr(q)}, {{{', '.join(cstr(p) for p in props)}}}}},"
            for q, props in forms_state_properties(root).items()]
    out = [
        "// The properties that enter a size, layout or scroll computation, per class of",
        "// the forms library (the setters a class or a base class declares): generated",
        "// by tools/api-calls/generate.py from the headers of src/forms.",
        "// Do not edit: the native test run regenerates it and fails when it differs.",
        "// clang-format off",
        "",
        "#include <map>",
        "#include <string>",
        "#include <vector>",
        "",
        "namespace sample_states {",
        "",
        "inline const std::map<std::string, std::vector<std::string>> computationProperties = {",
    ]
    out += rows
    out += ["};", "", "}  // namespace sample_states", "", "// clang-format on", ""]
    return "\n".join(out)


# ---- The containers of the relation listener tables ---------------------------------------------------------------

# By table: the class whose descendants hold others and call out while they
# work on them (lay out, fix the focus, update labels), and the list written
# for the table's relation listener test (support/RelationListeners.h), which
# needs a row for each, so a new container fails its coverage test until
# someone says how its own work is tried.
RELATION_CONTAINERS = {
    "widgets": ("kit::widgets::Composite", "tests/kit/widgets/RelationContainers.inc"),
    "custom": ("kit::widgets::Composite", "tests/kit/custom/RelationContainers.inc"),
    "viewers": ("kitx::ui::viewers::StructuredViewer", "tests/kitx/ui/viewers/RelationContainers.inc"),
}


def relation_containers(model, table):
    """(path, text): the concrete classes of the table's folders that descend from its container class."""
    root, path = RELATION_CONTAINERS[table.name]
    names = sorted(q for q, c in model.classes.items()
                   if model.in_table(c) and not q.endswith(">") and not c.is_abstract_record() and makeable(c) and
                   any(qualified(b) == root for b in model.lineage(c)))
    folders = ", ".join(f"src/{f}" for f in table.folders)
    out = [
        f"// The containers of the {table.name} layer (classes descending from {root}):",
        f"// generated by tools/api-calls/generate.py from the headers of {folders}.",
        "// Do not edit: the native test run regenerates it and fails when it differs.",
        "// clang-format off",
        "",
        "#include <string>",
        "#include <vector>",
        "",
        "namespace relation_listeners {",
        "",
        "inline const std::vector<std::string> containers = {",
    ]
    out += [f"    {cstr(q)}," for q in names]
    out += ["};", "", "}  // namespace relation_listeners", "", "// clang-format on", ""]
    return path, "\n".join(out)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    global SRC
    SRC = os.path.join(root, "src")
    check = "--check" in argv[2:]
    only = [a for a in argv[2:] if not a.startswith("--")]
    stale = []
    relations = set()
    for table in TABLES:
        if only and table.name not in only:
            continue
        for out, text in generate(root, table, relations):
            path = os.path.join(root, out)
            old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
            if old == text:
                continue
            if check:
                stale.append(out)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                print(f"wrote {out}")
    outputs = [] if only else [(STATE_OUT, state_bits_text(root))]
    outputs += [] if only else [(out, layer_state_bits_text(root, layer)) for layer, (_, _, out) in STATE_LAYERS.items()]
    outputs += [] if only else [(FORMS_STATE_OUT, forms_state_properties_text(root))]
    for out, text in outputs:
        path = os.path.join(root, out)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text and check:
            stale.append(out)
        elif old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            print(f"wrote {out}")
    # Every relation operation has a row (only when every table was read).
    missing = [] if only else relation_problems(root, relations)
    for problem in missing:
        print(problem)
    if stale:
        print("out of date with the headers (run tools/api-calls/generate.py .): " + ", ".join(stale))
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
