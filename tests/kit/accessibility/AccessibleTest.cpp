// A control's accessibility object as a client sees it: fetched through
// WM_GETOBJECT with AccessibleObjectFromWindow and asked through IAccessible
// and IEnumVARIANT, with and without listeners, on plain controls and on
// check-box tables and multi-column trees.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <thread>
#include <string>
#include <vector>

#include "AccessibleClient.h"
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/KitErrors.h"
#include "support/OddIid.h"
#include "kit/internal/win32/Com.h"

using namespace kit;
using namespace kit::accessibility;
using namespace kit::widgets;
using namespace kit::widgets::test;
using kit::internal::win32::ComRef;

namespace {

// Both wrappers return a VT_I4 child VARIANT that needs no clearing. self() carries CHILDID_SELF
// and child(id) carries the client-side id as given.
VARIANT self() { return kit_test::accSelf(); }
VARIANT child(long id) { return kit_test::accChild(id); }
using kit_test::takeBstr;

// What a client holds: the object the window hands out through WM_GETOBJECT.
ComRef<IAccessible> fromWindow(Control* c) {
    // The object is reached through AccessibleObjectFromWindow, which asks the control with
    // WM_GETOBJECT for OBJID_CLIENT. This is the path a real client takes, not a call on the
    // Accessible directly.
    ComRef<IAccessible> acc;
    // EXPECT rather than ASSERT lets the helper return. On failure the ComRef stays empty, so each
    // caller follows with ASSERT_TRUE(acc).
    EXPECT_EQ(AccessibleObjectFromWindow(c->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, acc.putVoid()), S_OK);
    return acc;
}

// Wine's tree view does not map item handles to MSAA ids (messages of common
// controls 6); before version 6 the item handle is the id itself.
struct HandlesAsTreeIds {
    // The constructor saves the global major version, and the destructor puts it back even when an
    // ASSERT leaves the test early. While the guard lives, queries run as if the version were 5.
    int major = internal::win32::OS::COMCTL32_MAJOR;
    HandlesAsTreeIds() { internal::win32::OS::COMCTL32_MAJOR = 5; }
    ~HandlesAsTreeIds() { internal::win32::OS::COMCTL32_MAJOR = major; }
};

// Records the childID of every getName event it receives. It answers only when `name` is
// non-empty, so an empty name leaves whatever an earlier listener or the standard object put
// there.
struct Names final : Object, AccessibleAdapter {
    std::string name;
    std::vector<int> childIds;
    void getName(AccessibleEvent* e) override {
        // The id is recorded before the name check, so a listener that gives no answer still shows
        // it was asked and about which child.
        childIds.push_back(e->childID);
        if (!name.empty()) e->result = name;
    }
};

// Answers each control query from a std::function when one is set.
struct Answers final : Object, AccessibleControlAdapter {
    using Fn = std::function<void(AccessibleControlEvent*)>;
    // A handler left unset does nothing, so that query keeps the result the standard object or an
    // earlier listener filled in.
    Fn focus, selection, children, location, count, role, state, value;
    static void run(const Fn& f, AccessibleControlEvent* e) {
        if (f) f(e);
    }
    void getFocus(AccessibleControlEvent* e) override { run(focus, e); }
    void getSelection(AccessibleControlEvent* e) override { run(selection, e); }
    void getChildren(AccessibleControlEvent* e) override { run(children, e); }
    void getLocation(AccessibleControlEvent* e) override { run(location, e); }
    void getChildCount(AccessibleControlEvent* e) override { run(count, e); }
    void getRole(AccessibleControlEvent* e) override { run(role, e); }
    void getState(AccessibleControlEvent* e) override { run(state, e); }
    void getValue(AccessibleControlEvent* e) override { run(value, e); }
};

// Every test starts with a shown shell holding one push button, and OLE is initialised for the
// test's thread.
struct AccessibleTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        // OLE comes up after the widgets so that COM calls such as AccessibleObjectFromWindow and
        // ObjectFromLresult work in every test.
        OleInitialize(nullptr);
        button = Button::create(shell.get(), KIT::PUSH);
        button->setText("Press");
        // The 80 by 30 size is what the location checks later expect from the standard object,
        // both through accLocation and in the event a location listener sees.
        button->setBounds(5, 6, 80, 30);
        shell->open();
        // Pumping lets the shell open and lay out before any client query is made.
        pump(display.get());
    }
    void TearDown() override {
        // Widget teardown runs before OleUninitialize, so accessibility objects the widgets hold
        // are released while OLE is still up.
        WidgetFixture::TearDown();
        OleUninitialize();
    }
    Ref<Button> button;
};

TEST_F(AccessibleTest, WithoutListenersTheStandardObjectAnswers) {
    ComRef<IAccessible> standard;
    ASSERT_EQ(CreateStdAccessibleObject(button->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, standard.putVoid()),
              S_OK);
    Ref<Accessible> accessible = button->getAccessible();
    ComRef<IAccessible> acc = fromWindow(button.get());
    ASSERT_TRUE(acc);

    BSTR ours = nullptr, theirs = nullptr;
    // The two calls are compared on their HRESULT as well as on their text, so the control's
    // object must match the standard object in both.
    EXPECT_EQ(acc->get_accName(self(), &ours), standard->get_accName(self(), &theirs));
    EXPECT_EQ(takeBstr(theirs), L"Press");
    EXPECT_EQ(takeBstr(ours), L"Press");
    // A child the standard object does not know is "nothing there", not an error.
    ASSERT_EQ(standard->get_accName(child(5), &theirs), E_INVALIDARG);
    // The standard object answers E_INVALIDARG for the unknown child 5, but the control's object
    // turns that into S_FALSE. Role queries for the same child, just below, follow the same rule.
    EXPECT_EQ(acc->get_accName(child(5), &ours), S_FALSE);
    VARIANT unknownRole;
    VariantInit(&unknownRole);
    EXPECT_EQ(acc->get_accRole(child(5), &unknownRole), S_FALSE);
    VARIANT role, standardRole;
    VariantInit(&role);
    VariantInit(&standardRole);
    EXPECT_EQ(acc->get_accRole(self(), &role), standard->get_accRole(self(), &standardRole));
    EXPECT_EQ(role.vt, standardRole.vt);
    EXPECT_EQ(role.lVal, standardRole.lVal);
    // Both arrays start at zero, so any slot a call leaves unwritten still compares equal.
    long l[4]{}, s[4]{};
    EXPECT_EQ(acc->accLocation(&l[0], &l[1], &l[2], &l[3], self()),
              standard->accLocation(&s[0], &s[1], &s[2], &s[3], self()));
    EXPECT_EQ(std::vector<long>(l, l + 4), std::vector<long>(s, s + 4));
    EXPECT_EQ(l[2], 80);  // the button's own size
    EXPECT_EQ(l[3], 30);

    // A child argument that is not a number is refused before anything is asked.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    BSTR none = nullptr;
    // The BSTR payload is null here, since only the VARIANT type decides the refusal.
    EXPECT_EQ(acc->get_accName(text, &none), E_INVALIDARG);
    UINT count = 7;
    // Presetting count to 7 shows that the E_NOTIMPL path writes nothing to its output.
    EXPECT_EQ(acc->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 7u);  // untouched
}

TEST_F(AccessibleTest, ListenersAnswerInTurnThroughTheWindowsObject) {
    auto first = make<Names>();
    auto second = make<Names>();
    first->name = "first";
    Ref<Accessible> accessible = button->getAccessible();
    // Listeners are asked in the order added. The first writes "first", and the second, with an
    // empty name, leaves the result alone.
    accessible->addAccessibleListener(first.get());
    accessible->addAccessibleListener(second.get());
    ComRef<IAccessible> acc = fromWindow(button.get());
    ASSERT_TRUE(acc);
    BSTR name = nullptr;
    ASSERT_EQ(acc->get_accName(self(), &name), S_OK);
    EXPECT_EQ(takeBstr(name), L"first");  // the second saw it and left it
    // The listener receives ACC::ChildIdSelf for the client's CHILDID_SELF, already converted to
    // the kit's id vocabulary.
    EXPECT_EQ(second->childIds, std::vector<int>{ACC::ChildIdSelf});

    second->name = "";
    first->name = "";
    // Without an answer the standard name stays.
    ComRef<IAccessible> standard;
    ASSERT_EQ(CreateStdAccessibleObject(button->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, standard.putVoid()),
              S_OK);
    BSTR theirs = nullptr;
    HRESULT standardCode = standard->get_accName(self(), &theirs);
    // The expected code is the standard object's own code, except that E_INVALIDARG becomes
    // S_FALSE, matching the unknown-child rule above.
    EXPECT_EQ(acc->get_accName(self(), &name), standardCode == E_INVALIDARG ? S_FALSE : standardCode);
    // takeBstr frees both strings, so nothing leaks whichever way the comparison goes.
    EXPECT_EQ(takeBstr(name), takeBstr(theirs));
}

TEST_F(AccessibleTest, ListenersAreAddedPerCallAndRemovedAltogether) {
    Ref<Accessible> accessible = button->getAccessible();
    auto names = make<Names>();
    auto other = make<Names>();
    accessible->addAccessibleListener(names.get());
    // The same listener is added twice on purpose. Each registration is called on each query,
    // which is why two child ids are recorded below.
    accessible->addAccessibleListener(names.get());
    accessible->removeAccessibleListener(other.get());  // never added: nothing changes
    BSTR name = nullptr;
    // accessibleFace() is queried directly here, without WM_GETOBJECT, because only listener
    // dispatch is under test.
    ASSERT_EQ(accessible->accessibleFace()->get_accName(self(), &name), S_OK);
    SysFreeString(name);
    EXPECT_EQ(names->childIds.size(), 2u);
    // A single remove takes out both registrations of the listener, so after this the name query
    // reaches it no more.
    accessible->removeAccessibleListener(names.get());
    names->childIds.clear();
    (void)accessible->accessibleFace()->get_accName(self(), &name);
    SysFreeString(name);
    EXPECT_TRUE(names->childIds.empty());
    // Null listeners are rejected with ERROR_ARGUMENT_NULL on both the add and the remove methods.
    EXPECT_EQ(kit_test::errorCode([&] { accessible->addAccessibleListener(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_EQ(kit_test::errorCode([&] { accessible->removeAccessibleControlListener(nullptr); }),
              KIT::ERROR_ARGUMENT_NULL);
}

TEST_F(AccessibleTest, IdsRolesAndStatesConvertBetweenVocabularies) {
    Ref<Accessible> accessible = button->getAccessible();
    // The native id is the kit id plus one, with native 0 as self. For example, kit child 2 is
    // native 3, and native 3 is kit child 2.
    EXPECT_EQ(accessible->nativeToChildId(0), ACC::ChildIdSelf);
    EXPECT_EQ(accessible->childIdToNative(ACC::ChildIdSelf), 0);
    EXPECT_EQ(accessible->nativeToChildId(3), 2);
    EXPECT_EQ(accessible->childIdToNative(2), 3);
    struct Case {
        int in;
        int role;
    };
    // Each input maps to the same output in both directions. Inputs 47 and 100 both become
    // ACC::RoleClientArea, 1 becomes 10, and 44, 60 and 30 pass through unchanged.
    for (Case c : {Case{47, ACC::RoleClientArea}, Case{44, 44}, Case{100, ACC::RoleClientArea}, Case{1, 10},
                   Case{60, 60}, Case{30, 30}}) {
        EXPECT_EQ(Accessible::roleToNative(c.in), c.role) << c.in;
        EXPECT_EQ(Accessible::nativeToRole(c.in), c.role) << c.in;
    }
    // Of the three bits 0x10, 0x20 and 0x100, only 0x10 survives the conversion to native.
    EXPECT_EQ(Accessible::stateToNative(0x10 | 0x20 | 0x100), 0x10);  // mixed and default dropped
    // In the other direction, the two high bits survive and 0x1 is dropped.
    EXPECT_EQ(Accessible::nativeToState(0x1000000 | 0x400000 | 0x1), 0x1000000 | 0x400000);
}

TEST_F(AccessibleTest, ChildIdsAtTheLimitsOfAnIntStayThere) {
    Ref<Accessible> accessible = button->getAccessible();
    constexpr int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    // At the ends of the int range the shift by one saturates instead of wrapping. Native INT_MIN
    // stays INT_MIN rather than becoming INT_MAX, and kit INT_MAX stays INT_MAX.
    EXPECT_EQ(accessible->nativeToChildId(low), low);
    EXPECT_EQ(accessible->childIdToNative(high), high);
    // One step inside the limits the normal shift still applies: INT_MAX becomes INT_MAX-1 and
    // INT_MIN becomes INT_MIN+1.
    EXPECT_EQ(accessible->nativeToChildId(high), high - 1);
    EXPECT_EQ(accessible->childIdToNative(low), low + 1);
    // A client names such a child: the listener hears of it, the standard object knows none.
    auto names = make<Names>();
    accessible->addAccessibleListener(names.get());
    ComRef<IAccessible> acc = fromWindow(button.get());
    ASSERT_TRUE(acc);
    BSTR name = nullptr;
    // Native INT_MIN converts to kit INT_MIN, so that is the id the listener records. The standard
    // object knows no such child, so the call gives S_FALSE and leaves the BSTR null.
    EXPECT_EQ(acc->get_accName(child(low), &name), S_FALSE);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(names->childIds, std::vector<int>{low});
}

TEST_F(AccessibleTest, OnlyTheClientObjectIsAnsweredAndAReleasedObjectIsDisconnected) {
    Ref<Accessible> accessible = button->getAccessible();
    // Any object id other than OBJID_CLIENT gets 0 from answerGetObject, and the window's
    // WM_GETOBJECT then returns 0 as well.
    EXPECT_EQ(accessible->answerGetObject(0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
    EXPECT_EQ(SendMessageW(button->getHandle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
    // A positive LRESULT is the marshalled client object, which ObjectFromLresult turns back into
    // an IAccessible.
    LRESULT client = SendMessageW(button->getHandle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    ASSERT_GT(client, 0);
    ComRef<IAccessible> held;
    ASSERT_EQ(ObjectFromLresult(client, AccessibleInterfaceId, 0, held.putVoid()), S_OK);
    // The held object must answer QueryInterface for both IAccessible and IEnumVARIANT through
    // kit_test::queryAtOddAddress. Each interface gained is released at once.
    for (const IID* iid : {&AccessibleInterfaceId, &IID_IEnumVARIANT}) {
        IUnknown* face = nullptr;
        ASSERT_EQ(kit_test::queryAtOddAddress(held.get(), *iid, reinterpret_cast<void**>(&face)), S_OK);
        face->Release();
    }

    // Disposing the button disconnects the object the client still holds. From then on every
    // method, QueryInterface included, returns CO_E_OBJNOTCONNECTED instead of reaching the
    // disposed widget.
    button->dispose();
    BSTR name = nullptr;
    EXPECT_EQ(held->get_accName(self(), &name), CO_E_OBJNOTCONNECTED);
    long count = 0;
    EXPECT_EQ(held->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    ComRef<IEnumVARIANT> children;
    EXPECT_EQ(held->QueryInterface(IID_IEnumVARIANT, children.putVoid()), CO_E_OBJNOTCONNECTED);
    // The kit-side Accessible of a disposed control raises ERROR_WIDGET_DISPOSED when it is asked
    // to notify clients.
    EXPECT_EQ(kit_test::errorCode([&] { accessible->selectionChanged(); }), KIT::ERROR_WIDGET_DISPOSED);
    held.reset();  // the last client reference goes without harm
}

TEST_F(AccessibleTest, ControlListenersAnswerGeometryCountRoleAndValue) {
    Ref<Accessible> accessible = button->getAccessible();
    auto answers = make<Answers>();
    std::vector<int> seenLocation;
    // The handler records what it was handed before overwriting it. This shows that the event
    // arrives already holding the standard geometry, 80 by 30 for self.
    answers->location = [&](AccessibleControlEvent* e) {
        seenLocation = {e->childID, e->width, e->height};
        e->x = 1;
        e->y = 2;
        e->width = 3;
        e->height = 4;
    };
    answers->count = [](AccessibleControlEvent* e) { e->detail = 5; };
    answers->role = [](AccessibleControlEvent* e) { e->detail = ACC::RoleLink; };
    // The empty string is deliberate: it must come back as an empty BSTR with S_OK, not as a
    // missing value.
    answers->value = [](AccessibleControlEvent* e) { e->result = ""; };
    accessible->addAccessibleControlListener(answers.get());
    ComRef<IAccessible> acc = fromWindow(button.get());
    ASSERT_TRUE(acc);

    long l = 0, t = 0, w = 0, h = 0;
    ASSERT_EQ(acc->accLocation(&l, &t, &w, &h, self()), S_OK);
    EXPECT_EQ(std::vector<long>({l, t, w, h}), std::vector<long>({1, 2, 3, 4}));
    EXPECT_EQ(seenLocation, std::vector<int>({ACC::ChildIdSelf, 80, 30}));  // the standard answer came first
    long count = 0;
    ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 5);
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(acc->get_accRole(self(), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    // ACC::RoleLink from the listener reaches the client as ROLE_SYSTEM_LINK in a VT_I4 VARIANT.
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LINK);
    BSTR value = nullptr;
    ASSERT_EQ(acc->get_accValue(self(), &value), S_OK);
    EXPECT_EQ(takeBstr(value), L"");  // an empty answer is an empty text, not none

    // A listener that throws makes the call fail; nothing crosses into COM.
    answers->count = [](AccessibleControlEvent*) { KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID); };
    EXPECT_EQ(acc->get_accChildCount(&count), E_FAIL);
}

TEST_F(AccessibleTest, FocusSelectionAndEnumerationFollowTheListeners) {
    auto table = Table::create(shell.get(), KIT::MULTI);
    for (int i = 0; i < 3; ++i) TableItem::create(table.get(), 0)->setText("row " + std::to_string(i));
    Ref<Accessible> accessible = table->getAccessible();
    auto answers = make<Answers>();
    // The children handler captures `listed` by reference, so changing it later alters what the
    // enumerator loads on its next reload.
    int listed = 2;
    answers->focus = [](AccessibleControlEvent* e) { e->childID = 2; };
    answers->selection = [](AccessibleControlEvent* e) { e->childID = ACC::ChildIdMultiple; };
    answers->children = [&](AccessibleControlEvent* e) {
        e->children.clear();
        for (int i = 0; i < listed; ++i) e->children.push_back(make<kithelper::Integer>(i));
    };
    accessible->addAccessibleControlListener(answers.get());
    ComRef<IAccessible> acc = fromWindow(table.get());
    ASSERT_TRUE(acc);

    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(acc->get_accFocus(&v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    // The focus answer is kit child 2, which reaches the client as native child 3.
    EXPECT_EQ(v.lVal, 3);  // child 2 is MSAA child 3
    answers->focus = [](AccessibleControlEvent* e) { e->childID = ACC::ChildIdNone; };
    // ChildIdNone means no focus: S_FALSE with an empty VARIANT.
    EXPECT_EQ(acc->get_accFocus(&v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);

    ASSERT_EQ(acc->get_accSelection(&v), S_OK);
    // ChildIdMultiple makes the selection an IUnknown for an enumerator over the children the
    // children listener lists.
    ASSERT_EQ(v.vt, VT_UNKNOWN);
    ComRef<IEnumVARIANT> list;
    ASSERT_EQ(v.punkVal->QueryInterface(IID_IEnumVARIANT, list.putVoid()), S_OK);
    // Clearing the VARIANT releases its reference, and `list` keeps its own from QueryInterface.
    VariantClear(&v);

    VARIANT got[3];
    ULONG fetched = 99;
    // With `listed` at 2 the listener gives kit ids 0 and 1. Asking for three yields only two,
    // native ids 1 and 2, so Next returns S_FALSE with fetched set to 2.
    EXPECT_EQ(list->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].vt, VT_I4);
    EXPECT_EQ(got[0].lVal, 1);
    EXPECT_EQ(got[1].lVal, 2);
    // Once the enumerator is at its end, a further Next yields nothing and returns S_FALSE.
    EXPECT_EQ(list->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(list->Next(2, got, nullptr), E_INVALIDARG);  // a count is needed for more than one

    // Reset makes the next Next ask the children listener again, so the enumerator now sees three
    // children, the third being native 3.
    listed = 3;
    ASSERT_EQ(list->Reset(), S_OK);
    ASSERT_EQ(list->Next(1, got, nullptr), S_OK);  // reloads the three
    EXPECT_EQ(list->Skip(5), S_FALSE);  // stops on the third
    ASSERT_EQ(list->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(got[0].lVal, 3);
    EXPECT_EQ(list->Skip(0xFFFFFFFFu), S_FALSE);  // no wrap-around at the top of the range
    // A skip of zero is refused with E_INVALIDARG, and cloning is not offered.
    EXPECT_EQ(list->Skip(0), E_INVALIDARG);
    IEnumVARIANT* clone = nullptr;
    EXPECT_EQ(list->Clone(&clone), E_NOTIMPL);
}

TEST_F(AccessibleTest, CheckBoxRowsAreCheckButtonsWithTheirState) {
    auto table = Table::create(shell.get(), KIT::CHECK);
    struct Row {
        bool checked;
        bool grayed;
        int state;
    };
    // Each row gives the expected state bits. Grayed together with checked reports
    // STATE_SYSTEM_MIXED instead of STATE_SYSTEM_CHECKED.
    const Row rows[] = {{false, false, 0}, {true, false, STATE_SYSTEM_CHECKED}, {true, true, STATE_SYSTEM_MIXED}};
    for (const Row& r : rows) {
        auto item = TableItem::create(table.get(), 0);
        item->setChecked(r.checked);
        item->setGrayed(r.grayed);
    }
    // A check-box table makes its object when the first client asks.
    ComRef<IAccessible> acc = fromWindow(table.get());
    ASSERT_TRUE(acc);
    for (int i = 0; i < 3; ++i) {
        VARIANT role, state;
        VariantInit(&role);
        VariantInit(&state);
        // Native child i+1 is row i, because native 0 is the table itself.
        ASSERT_EQ(acc->get_accRole(child(i + 1), &role), S_OK);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_CHECKBUTTON) << i;
        ASSERT_EQ(acc->get_accState(child(i + 1), &state), S_OK);
        // The state is masked to the two check bits, so other state bits such as selection or
        // focus do not affect the comparison.
        EXPECT_EQ(state.lVal & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED), rows[i].state) << i;
    }
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(acc->get_accRole(self(), &role), S_OK);
    EXPECT_NE(role.lVal, ROLE_SYSTEM_CHECKBUTTON);  // the table itself is no check box
}

TEST_F(AccessibleTest, CheckBoxTreeItemsReportTheirStateImage) {
    auto tree = Tree::create(shell.get(), KIT::CHECK);
    struct Item {
        bool checked;
        bool grayed;
        int state;
    };
    const Item items[] = {{false, false, 0}, {true, false, STATE_SYSTEM_CHECKED}, {true, true, STATE_SYSTEM_MIXED}};
    // The vector keeps every item referenced, so their handles stay valid for the id loop below.
    std::vector<Ref<TreeItem>> made;
    for (const Item& i : items) {
        made.push_back(TreeItem::create(tree.get(), 0));
        made.back()->setChecked(i.checked);
        made.back()->setGrayed(i.grayed);
    }
    ComRef<IAccessible> acc = fromWindow(tree.get());
    ASSERT_TRUE(acc);
    // The guard is in force only for the role and state queries that follow, which name each item
    // by its handle.
    HandlesAsTreeIds handleIds;
    for (size_t i = 0; i < made.size(); ++i) {
        // Under the guard the item handle, narrowed to long, is the child id the client passes.
        const long id = static_cast<long>(reinterpret_cast<intptr_t>(made[i]->getHandle()));
        VARIANT role, state;
        VariantInit(&role);
        VariantInit(&state);
        ASSERT_EQ(acc->get_accRole(child(id), &role), S_OK);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_CHECKBUTTON) << i;
        ASSERT_EQ(acc->get_accState(child(id), &state), S_OK);
        EXPECT_EQ(state.lVal & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED), items[i].state) << i;
    }
}

TEST_F(AccessibleTest, ChildrenCanAnswerForThemselvesAndHitsFallBackToTheStandardObject) {
    auto other = Button::create(shell.get(), KIT::PUSH);
    Ref<Accessible> inner = other->getAccessible();
    auto innerNames = make<Names>();
    innerNames->name = "inner";
    inner->addAccessibleListener(innerNames.get());
    Ref<Accessible> accessible = button->getAccessible();
    // getChild answers only for kit child 0, that is native child 1, with the other button's
    // Accessible. getChildAtPoint answers with whatever `hit` holds at the time.
    struct Child final : Object, AccessibleControlAdapter {
        Ref<Accessible> answer;
        int hit = ACC::ChildIdNone;
        void getChild(AccessibleControlEvent* e) override {
            if (e->childID == 0) e->accessible = answer;
        }
        void getChildAtPoint(AccessibleControlEvent* e) override { e->childID = hit; }
    };
    auto children = make<Child>();
    children->answer = inner;
    accessible->addAccessibleControlListener(children.get());
    ComRef<IAccessible> acc = fromWindow(button.get());
    ASSERT_TRUE(acc);

    ComRef<IDispatch> first;
    ASSERT_EQ(acc->get_accChild(child(1), first.put()), S_OK);
    ComRef<IAccessible> firstAcc;
    // The IDispatch returned is the inner button's own object, so its name comes from that
    // button's listener.
    ASSERT_EQ(first->QueryInterface(AccessibleInterfaceId, firstAcc.putVoid()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(firstAcc->get_accName(self(), &name), S_OK);
    EXPECT_EQ(takeBstr(name), L"inner");
    ComRef<IDispatch> second;
    // Kit child 1 has no answer, so the call gives S_FALSE and leaves the IDispatch empty.
    EXPECT_EQ(acc->get_accChild(child(2), second.put()), S_FALSE);
    EXPECT_FALSE(second);

    RECT r{};
    // accHitTest takes screen coordinates, so the window rectangle plus 2 gives a point just
    // inside the button.
    GetWindowRect(button->getHandle(), &r);
    VARIANT at;
    VariantInit(&at);
    children->hit = 1;
    ASSERT_EQ(acc->accHitTest(r.left + 2, r.top + 2, &at), S_OK);
    EXPECT_EQ(at.vt, VT_I4);
    // A hit on kit child 1 reaches the client as native child 2.
    EXPECT_EQ(at.lVal, 2);
    children->hit = ACC::ChildIdNone;  // no answer: the standard object's
    ComRef<IAccessible> standard;
    ASSERT_EQ(CreateStdAccessibleObject(button->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, standard.putVoid()),
              S_OK);
    VARIANT theirs;
    VariantInit(&theirs);
    // With ChildIdNone from the listener, both the HRESULT and the VARIANT type must equal what
    // the standard object reports for the same point.
    EXPECT_EQ(acc->accHitTest(r.left + 2, r.top + 2, &at), standard->accHitTest(r.left + 2, r.top + 2, &theirs));
    EXPECT_EQ(at.vt, theirs.vt);
    VariantClear(&at);
    VariantClear(&theirs);
}

TEST_F(AccessibleTest, ATreeItemIsDescribedByItsOtherColumns) {
    auto tree = Tree::create(shell.get(), 0);
    for (const char* title : {"Name", "Size", "Kind"}) TreeColumn::create(tree.get(), 0)->setText(title);
    auto item = TreeItem::create(tree.get(), 0);
    item->setTextAt(0, "setup.exe");
    item->setTextAt(1, "2 MB");
    item->setTextAt(2, "installer");
    Ref<Accessible> accessible = tree->getAccessible();
    ComRef<IAccessible> acc = fromWindow(tree.get());
    ASSERT_TRUE(acc);
    HandlesAsTreeIds handleIds;
    // The item handle narrowed to int serves as the child id while the guard is in force. The
    // assertion below checks that it passes through childIdToNative unchanged.
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(item->getHandle()));
    ASSERT_EQ(accessible->childIdToNative(id), id);
    BSTR description = nullptr;
    ASSERT_EQ(acc->get_accDescription(child(id), &description), S_OK);
    // The description is built from every column after the first, each written as title, colon,
    // text, and joined by ", ".
    EXPECT_EQ(takeBstr(description), L"Size: 2 MB, Kind: installer");

    // With one column the item's name says it all: the standard answer stays.
    tree->getColumn(2)->dispose();
    tree->getColumn(1)->dispose();
    ComRef<IAccessible> standard;
    ASSERT_EQ(CreateStdAccessibleObject(tree->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, standard.putVoid()),
              S_OK);
    BSTR theirs = nullptr;
    HRESULT standardCode = standard->get_accDescription(child(id), &theirs);
    // With only the first column left there is nothing to describe. The standard code is expected,
    // with E_INVALIDARG turned into S_FALSE as elsewhere.
    EXPECT_EQ(acc->get_accDescription(child(id), &description), standardCode == E_INVALIDARG ? S_FALSE : standardCode);
    EXPECT_EQ(takeBstr(description), takeBstr(theirs));
}

}  // namespace

namespace {

// The WinEvents this thread raises, as an accessibility client receives them.
struct WinEvents {
    // Defaulted equality lets whole lists of events be compared in EXPECT_EQ and searched with
    // std::find.
    struct Seen {
        DWORD event;
        HWND window;
        LONG object;
        LONG child;
        bool operator==(const Seen&) const = default;
    };
    // The hook callback is a plain function with no context argument, so it reaches the active
    // instance's list through this static pointer. Only one instance may exist at a time.
    static inline std::vector<Seen>* sink = nullptr;
    // Events that arrive when no instance is active are dropped.
    static void CALLBACK record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (sink) sink->push_back({event, window, object, child});
    }
    WinEvents() {
        sink = &seen;
        // The hook covers event codes from focus through value change, and only for this process
        // and thread. Being out of context, events are queued to this thread rather than delivered
        // at once.
        hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, record, GetCurrentProcessId(),
                               GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    }
    ~WinEvents() {
        UnhookWinEvent(hook);
        sink = nullptr;
    }
    // Out-of-context events arrive through the thread's message queue. Only
    // those about `window` count; moving windows raise others.
    std::vector<Seen> take(Display* display, HWND window) {
        // Pumping delivers the queued events before they are filtered.
        pump(display);
        std::vector<Seen> about;
        // std::exchange empties `seen`, so each take returns only what came since the previous
        // take.
        for (const Seen& s : std::exchange(seen, {}))
            if (s.window == window && !(s.event == EVENT_OBJECT_LOCATIONCHANGE && s.object != OBJID_CARET))
                about.push_back(s);
        return about;
    }
    std::vector<Seen> seen;
    HWINEVENTHOOK hook;
};

TEST_F(AccessibleTest, NotificationsReachClientsAsWinEvents) {
    Ref<Accessible> accessible = button->getAccessible();
    WinEvents events;
    ASSERT_NE(events.hook, nullptr);
    HWND w = button->getHandle();
    struct Case {
        const char* what;
        std::function<void()> notify;
        std::vector<WinEvents::Seen> expected;
    };
    // Kit child 2 is native child 3 in the focus event, and self is 0. Text selection changes
    // raise nothing this hook records for the window.
    const Case cases[] = {
        {"selection", [&] { accessible->selectionChanged(); }, {{EVENT_OBJECT_SELECTIONWITHIN, w, OBJID_CLIENT, 0}}},
        {"focus on child 2", [&] { accessible->setFocus(2); }, {{EVENT_OBJECT_FOCUS, w, OBJID_CLIENT, 3}}},
        {"focus on itself",
         [&] { accessible->setFocus(ACC::ChildIdSelf); },
         {{EVENT_OBJECT_FOCUS, w, OBJID_CLIENT, 0}}},
        {"caret", [&] { accessible->textCaretMoved(4); }, {{EVENT_OBJECT_LOCATIONCHANGE, w, OBJID_CARET, 0}}},
        {"text",
         [&] { accessible->textChanged(ACC::TextInsert, 0, 3); },
         {{EVENT_OBJECT_VALUECHANGE, w, OBJID_CLIENT, 0}}},
        {"text selection", [&] { accessible->textSelectionChanged(); }, {}},
    };
    (void)events.take(display.get(), w);
    // The take just before the loop discarded events left from setup, so each case sees only what
    // its own notification raised.
    for (const Case& c : cases) {
        c.notify();
        EXPECT_EQ(events.take(display.get(), w), c.expected) << c.what;
    }
    // Only the display's thread may raise them.
    kit_test::ErrorCode code{};
    // The call is made from a thread other than the display's. The error is captured there and
    // checked after join.
    std::thread other([&] { code = kit_test::errorCode([&] { accessible->selectionChanged(); }); });
    other.join();
    EXPECT_EQ(code, KIT::ERROR_INVALID_THREAD_ACCESS);
}

TEST_F(AccessibleTest, ACheckToggleIsAStateChange) {
    auto tree = Tree::create(shell.get(), KIT::CHECK);
    // The bounds place the tree and the table below the button and apart from each other.
    tree->setBounds(0, 40, 200, 100);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("a");
    // The item is selected so that the key press below acts on it.
    tree->setSelection(item.get());
    auto table = Table::create(shell.get(), KIT::CHECK);
    table->setBounds(0, 150, 200, 100);
    TableItem::create(table.get(), 0)->setText("first");
    auto row = TableItem::create(table.get(), 0);
    row->setText("second");
    table->setSelectionIndex(1);
    pump(display.get());
    // The hook starts only after the pump, and taking with a null window throws away anything
    // queued before the key presses.
    WinEvents events;
    (void)events.take(display.get(), nullptr);

    // The message is posted, not sent, so the tree handles it during the pump inside take, as it
    // would real input.
    PostMessageW(tree->getHandle(), WM_CHAR, ' ', 0);
    std::vector<WinEvents::Seen> seen = events.take(display.get(), tree->getHandle());
    EXPECT_TRUE(item->getChecked());
    // In a tree the state change names the item by its handle, the same id the client uses under
    // HandlesAsTreeIds.
    const WinEvents::Seen treeToggle{EVENT_OBJECT_STATECHANGE, tree->getHandle(), OBJID_CLIENT,
                                     static_cast<LONG>(reinterpret_cast<intptr_t>(item->getHandle()))};
    EXPECT_NE(std::find(seen.begin(), seen.end(), treeToggle), seen.end());
    for (const auto& s : seen) EXPECT_NE(s.event, static_cast<DWORD>(EVENT_OBJECT_FOCUS)) << "a toggle moves no focus";

    PostMessageW(table->getHandle(), WM_KEYDOWN, VK_SPACE, 0);
    seen = events.take(display.get(), table->getHandle());
    EXPECT_TRUE(row->getChecked());
    // In the table, the selected row at index 1 is reported as native child 2.
    const WinEvents::Seen tableToggle{EVENT_OBJECT_STATECHANGE, table->getHandle(), OBJID_CLIENT, 2};
    EXPECT_NE(std::find(seen.begin(), seen.end(), tableToggle), seen.end());
}

}  // namespace
