/*
 * Tests FormLayout and FormAttachment on FakeHost: edges placed at a fraction of the client area
 * plus an offset, edges attached to siblings (centred, after, in a cycle, disposed), the width
 * computeSize needs between two fractions, zero denominators raising ERROR_ARGUMENT_ZERO,
 * attachment arithmetic and the text forms. formData puts a fresh FormData on a child and hands it
 * back, so each test can set that child's edges.
 */
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "kit/layout/FormAttachment.h"
#include "kit/layout/FormData.h"
#include "kit/layout/FormLayout.h"

namespace kit::layout::test {
namespace {

// The returned FormData is the very object the child holds, so edges set on it reach the layout.
Ref<FormData> formData(FakeChild& child) {
    auto data = make<FormData>();
    child.data = data;
    return data;
}

TEST(FormLayout, FractionAttachmentsPlaceTheEdges) {
    FakeHost host(200, 100);
    auto& child = host.add(30, 20);
    auto data = formData(child);
    // The left edge at 50% of 200 is 100; the right at 100% less 5 is 195, so the width is 95, and
    // the height stays the preferred 20.
    data->left = make<FormAttachment>(50, 0);
    data->right = make<FormAttachment>(100, -5);
    FormLayout().layout(host, false);
    EXPECT_EQ(child.bounds, graphics::Rectangle(100, 0, 95, 20));
}

TEST(FormLayout, AChildWithoutAttachmentsSitsTopLeftInsideTheMargins) {
    FakeHost host(200, 100);
    auto& child = host.add(30, 20);
    FormLayout form;
    form.marginWidth = 4;
    form.marginTop = 3;
    form.layout(host, false);
    EXPECT_EQ(child.bounds, graphics::Rectangle(4, 3, 30, 20));
    EXPECT_EQ(child.measured, 1) << "its width was needed, so no second measurement";
}

TEST(FormLayout, ACycleEndsAtTheCompositeEdge) {
    FakeHost host(200, 100);
    auto& a = host.add(10, 10);
    auto& b = host.add(20, 10);
    // Ref<Object>(&b) refers to a child the host already owns through its own Ref.
    formData(a)->left = make<FormAttachment>(Ref<Object>(&b));
    formData(b)->left = make<FormAttachment>(Ref<Object>(&a));
    FormLayout().layout(host, false);
    // Inside the cycle A's left edge answers 0, so B follows A's right edge
    // at 10, and A follows B's right edge at 30.
    EXPECT_EQ(b.bounds.x, 10);
    EXPECT_EQ(a.bounds.x, 30);
    // A's data refers to B and B's data to A, both through Refs; clearing one data ends that loop
    // of references.
    a.data = nullptr;  // a disposed control drops its data; the fakes do not
}

TEST(FormLayout, SiblingAttachmentsFollowTheSiblingsEdges) {
    FakeHost host(200, 100);
    auto& sibling = host.add(100, 10);
    auto& centred = host.add(40, 10);
    auto& after = host.add(15, 10);
    // The centred child lines its centre up with the sibling's (0 to 100, centre 50), so its 40
    // width starts at 30; the other starts at the sibling's right edge 100 plus offset 5 plus
    // spacing 2.
    formData(centred)->left = make<FormAttachment>(Ref<Object>(&sibling), 0, KIT::CENTER);
    formData(after)->left = make<FormAttachment>(Ref<Object>(&sibling), 5);
    FormLayout form;
    form.spacing = 2;
    form.layout(host, false);
    EXPECT_EQ(centred.bounds.x, 30);
    EXPECT_EQ(after.bounds.x, 100 + 5 + 2);
}

TEST(FormLayout, ADisposedSiblingBecomesAPlainFraction) {
    FakeHost host(200, 100);
    auto& sibling = host.add(100, 10);
    auto& child = host.add(15, 10);
    auto attachment = make<FormAttachment>(Ref<Object>(&sibling), 5);
    // With the sibling gone this numerator is all that is left: 50% of 200 plus 5 is 105.
    attachment->numerator = 50;
    formData(child)->left = attachment;
    sibling.disposed = true;
    FormLayout().layout(host, false);
    EXPECT_EQ(attachment->control, nullptr);
    EXPECT_EQ(child.bounds.x, 105);
}

TEST(FormLayout, WidthNeededForAChildBetweenTwoFractions) {
    FakeHost host;
    auto& child = host.add(50, 10);
    auto data = formData(child);
    data->left = make<FormAttachment>(0, 10);
    data->right = make<FormAttachment>(100, -10);
    // The child's 50 must fit between the left edge at 0% + 10 and the right at 100% - 10, so the
    // composite needs 50 + 20 = 70.
    EXPECT_EQ(FormLayout().computeSize(host, -1, -1, false).x, 70);
}

TEST(FormLayout, ZeroDenominatorsRaiseInsteadOfDividing) {
    // A zero denominator in the constructor raises at once; the attachment below is built valid
    // and only then given denominator 0, so layout and computeSize must raise themselves.
    EXPECT_EQ(errorCode([] { FormAttachment(10, 0, 3); }), KIT::ERROR_ARGUMENT_ZERO);
    FakeHost host(200, 100);
    auto& child = host.add(50, 10);
    auto bad = make<FormAttachment>(50, 0);
    bad->denominator = 0;
    formData(child)->left = bad;
    FormLayout form;
    EXPECT_EQ(errorCode([&] { form.layout(host, false); }), KIT::ERROR_ARGUMENT_ZERO);
    EXPECT_EQ(errorCode([&] { form.computeSize(host, -1, -1, false); }), KIT::ERROR_ARGUMENT_ZERO);
    // solveY divides by the numerator, so a numerator of 0 raises as well.
    EXPECT_EQ(errorCode([] { (void)FormAttachment(0, 5).solveY(10); }), KIT::ERROR_ARGUMENT_ZERO);
    bad->denominator = 100;
    form.layout(host, false);
    // With the denominator restored, the edge lands at 50% of 200 = 100, which only works if the
    // failed passes left no edge marked as in progress.
    EXPECT_EQ(child.bounds.x, 100) << "a failed pass leaves no edge marked as being resolved";
}

TEST(FormLayout, AttachmentArithmeticAndTextForms) {
    // (100/100 - 0/100) reduces to 1/1 and the offsets give -10 - 10 = -20; solveY(50) finds the x
    // with x - 20 = 50, which is 70.
    auto difference = FormAttachment(100, -10).minus(FormAttachment(0, 10));
    EXPECT_EQ(difference->numerator, 1);
    EXPECT_EQ(difference->denominator, 1);
    EXPECT_EQ(difference->offset, -20);
    EXPECT_EQ(difference->solveY(50), 70);
    EXPECT_EQ(FormAttachment(50, 5).toString(), "{y = (50/100)x + 5}");
    EXPECT_EQ(FormAttachment(50, -5).toString(), "{y = (50/100)x - 5}");
    FormData data(30, -1);
    data.left = make<FormAttachment>(0, 4);
    // FormData(30, -1) prints width=30 and leaves the -1 height out of the text.
    EXPECT_EQ(data.toString(), "FormData {width=30 left={y = (0/100)x + 4}}");
    FormLayout form;
    form.spacing = 3;
    EXPECT_EQ(form.toString(), "FormLayout {spacing=3}");
}

}  // namespace
}  // namespace kit::layout::test
