/*
 * Checks how svgPath turns SVG path data into a QPainterPath and what it reports when it can't.
 * Command tests flatten the path to text with elements() and compare it with a hand-built path or
 * with the parse of a plainer spelling. Arc tests measure points and bounds on the finished curve,
 * so they don't depend on how an arc is cut into pieces. Data that must be valid goes through
 * parsed(), which also fails the test if an error was set; bad data calls svgPath directly and
 * compares the message.
 */
#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

#include "ui/theme/svg_path.h"

namespace talvora {
namespace {

// The elements of a path as text, rounded so that equal geometry reads the same.
std::string elements(const QPainterPath& path) {
    std::string text;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // The points after a curve's first one are separate elements and get no letter, so
        // cubicTo(1, 1, 2, 2, 3, 3) reads "C1,1 2,2 3,3 ".
        const char* kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : "";
        // Adding 0.0 turns a negative zero into plain zero. Without it a coordinate of -0.0001
        // would round to -0 and could print differently from an exact 0.
        text += QStringLiteral("%1%2,%3 ")
                    .arg(QLatin1String(kind))
                    .arg(std::round(e.x * 1000) / 1000 + 0.0)
                    .arg(std::round(e.y * 1000) / 1000 + 0.0)
                    .toStdString();
    }
    return text;
}

QPainterPath parsed(QStringView data) {
    QString error;
    const QPainterPath path = svgPath(data, &error);
    EXPECT_EQ(error, QString()) << data.toString().toStdString();
    return path;
}

TEST(SvgPath, PlainCommandsGiveTheirElements) {
    QPainterPath expected;
    expected.moveTo(1, 2);
    expected.lineTo(3, 4);
    // QPainterPath stores a quadratic curve as a cubic, so both sides of the comparison show "C"
    // here.
    expected.quadTo(5, 6, 7, 8);
    expected.cubicTo(1, 1, 2, 2, 3, 3);
    expected.closeSubpath();
    expected.moveTo(10, 10);
    expected.lineTo(20, 10);
    const QPainterPath path = parsed(u"M1 2L3 4Q5 6 7 8C1 1 2 2 3 3ZM10 10H20");
    EXPECT_EQ(elements(path), elements(expected));
    // QPainterPath fills odd-even by default while SVG defaults to nonzero, so the parser has to
    // set this itself.
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
}

TEST(SvgPath, CompactAndRelativeFormsMatchTheirPlainSpelling) {
    // The s row shows the reflection: the current point is 3,0 and the last control point 2,2, so
    // the next curve starts with control point 4,-2. After a different kind of command, S and T
    // use the current point instead. Arc flags are one digit each, so "11-2.2" reads as 1, 1,
    // -2.2. An arc with a zero radius becomes a line, and one that ends where it starts adds
    // nothing.
    const struct {
        const char16_t* data;
        const char16_t* plain;
    } cases[] = {
        {u"M1.5-2.2L.5.5", u"M1.5 -2.2L0.5 0.5"},
        {u"M1e1 2E-1l1e+1-.5e1 1. 0", u"M10 0.2L20 -4.8L21 -4.8"},
        {u" \t\nM 1 , 2 \r\n L3,4,5 6 ", u"M1 2L3 4L5 6"},
        {u"M0 0 10 0 10 10", u"M0 0L10 0L10 10"},
        {u"m1 1 2 2m1 0 1 1", u"M1 1L3 3M4 3L5 4"},
        {u"m1 2l3 4h-1v2zl1 1", u"M1 2L4 6L3 6L3 8ZM1 2L2 3"},
        {u"M1 2H5V7h-2v-1", u"M1 2L5 2L5 7L3 7L3 6"},
        {u"M0 0c1 1 2 2 3 0s5-2 6 0 1 1 2 2", u"M0 0C1 1 2 2 3 0C4 -2 8 -2 9 0C10 2 10 1 11 2"},
        {u"M0 0S1 1 2 0", u"M0 0C0 0 1 1 2 0"},
        {u"M0 0L5 5S6 6 7 5", u"M0 0L5 5C5 5 6 6 7 5"},
        {u"M0 0q2 2 4 0t4 0 4 0", u"M0 0Q2 2 4 0Q6 -2 8 0Q10 2 12 0"},
        {u"M0 0T4 0", u"M0 0Q0 0 4 0"},
        {u"M0 0C1 1 2 2 3 0T5 0", u"M0 0C1 1 2 2 3 0Q3 0 5 0"},
        {u"M0 0Q1 1 2 0S3 3 4 0", u"M0 0Q1 1 2 0C2 0 3 3 4 0"},
        {u"M19.5 12a7.5 7.5 0 11-2.2-5.3", u"M19.5 12a7.5 7.5 0 1 1 -2.2 -5.3"},
        {u"M0 0a5 5 0 0110 0", u"M0 0A5 5 0 0 1 10 0"},
        {u"M0 0A0 5 0 0 1 10 0", u"M0 0L10 0"},
        {u"M5 5A3 3 0 0 1 5 5L9 5", u"M5 5L9 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.data).toStdString());
        EXPECT_EQ(elements(parsed(c.data)), elements(parsed(c.plain)));
    }
}

TEST(SvgPath, ArcsTakeTheCentreAndSweepTheirFlagsChoose) {
    const double h = 10 / std::sqrt(2.0);  // 45° on a circle of radius 10
    // The first four rows join the same two points with the same radius, so only the flags decide
    // between the centres 0,0 and 10,10 and between the short and long way. In the row with radius
    // 1 the ends are 20 apart, so the radius has to grow to 10 and the arc is a half circle.
    const struct {
        const char16_t* data;
        QPointF middle;
    } cases[] = {
        {u"M10 0A10 10 0 0 1 0 10", {h, h}},            // centre 0,0
        {u"M10 0A10 10 0 1 1 0 10", {10 + h, 10 + h}},  // centre 10,10, the long way
        {u"M10 0A10 10 0 0 0 0 10", {10 - h, 10 - h}},  // centre 10,10
        {u"M10 0A10 10 0 1 0 0 10", {-h, -h}},          // centre 0,0, the long way
        {u"M10 0a10 10 0 10-10 10", {-h, -h}},          // flags packed against the point
        {u"M0 0A1 1 0 0 1 20 0", {10, -10}},            // radii grown to reach the end
        {u"M0 0A20 10 90 0 1 0 40", {10, 20}},          // ellipse turned upright
        {u"M0 0A20 10 -90 0 0 0 40", {-10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.data).toStdString());
        const QPainterPath path = parsed(c.data);
        // These arcs are symmetric about their middle, so half the path is also half the sweep.
        // The tolerance leaves room for curves that only approximate a circle.
        const QPointF middle = path.pointAtPercent(0.5);
        EXPECT_NEAR(middle.x(), c.middle.x(), 0.02);
        EXPECT_NEAR(middle.y(), c.middle.y(), 0.02);
    }

    // The refresh icon's three-quarter turn: a circle of radius 7.5 around 12,12.
    const QRectF bounds = parsed(u"M19.5 12a7.5 7.5 0 1 1-2.2-5.3").boundingRect();
    EXPECT_NEAR(bounds.left(), 4.5, 0.05);
    EXPECT_NEAR(bounds.top(), 4.5, 0.05);
    EXPECT_NEAR(bounds.right(), 19.5, 0.05);
    EXPECT_NEAR(bounds.bottom(), 19.5, 0.05);
}

TEST(SvgPath, MalformedDataGivesAnEmptyPathAndWhy) {
    // Offsets count from 0 in the whole string, spaces included. In "M1 2 3" the 3 starts an
    // implied line whose y is missing, so the offset is 6, the end of the data. "M1 2L3 4," comes
    // back empty although a complete line precedes the comma: no partial path is returned.
    const struct {
        const char16_t* data;
        const char* reason;
    } cases[] = {
        {u"L1 2", "does not begin with a moveto at offset 0"},
        {u"  1 2", "does not begin with a moveto at offset 2"},
        {u"M1", "expected a number at offset 2"},
        {u"M1 2L", "expected a number at offset 5"},
        {u"M1 2 3", "expected a number at offset 6"},
        {u"M1 2x3", "expected a command, found 'x' at offset 4"},
        {u"M1 2Z3", "expected a command, found '3' at offset 5"},
        {u"M,1 2", "expected a number at offset 1"},
        {u"M1 2,L3 4", "comma without a number after it at offset 4"},
        {u"M1 2L3 4,", "comma without a number after it at offset 8"},
        {u"M. 1", "expected a number at offset 1"},
        {u"M--1 0", "expected a number at offset 1"},
        {u"M1e 2", "exponent without digits at offset 3"},
        {u"M1e999 0", "number out of range at offset 1"},
        {u"M0 0A1 1 0 2 0 3 3", "expected an arc flag (0 or 1) at offset 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.data).toStdString());
        QString error;
        EXPECT_TRUE(svgPath(c.data, &error).isEmpty());
        EXPECT_EQ(error.toStdString(), c.reason);
    }

    // Blank data is valid and empty. The old text shows that success clears the error string.
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(svgPath(u" ", &error).isEmpty());
    EXPECT_EQ(error, QString());
}

}  // namespace
}  // namespace talvora
