// List1's model under Qt's model checker, with staged appends, removal and clearing.
#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "ui/qt/line_list_model.h"

namespace mokuren::qt {
namespace {

TEST(LineListModel, StagedAppendsRemovalAndClearPassTheModelChecker) {
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.append("\x82\xA0.TXT");
    model.appendLines({"B", "C", "D"});
    EXPECT_EQ(model.lineCount(), 4);
    EXPECT_EQ(model.rowCount(), 0);  // not announced yet
    model.commit();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("あ.TXT"));
    model.remove(1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.line(1), "C");
    model.append("E");
    model.remove(0);  // commits the staged line first
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.line(2), "E");
    model.remove(7);  // out of range: nothing
    EXPECT_EQ(model.rowCount(), 3);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0).isValid());
}

}  // namespace
}  // namespace mokuren::qt
