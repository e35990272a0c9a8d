/*
 * Holds the line icons as tables of shapes and returns the table for an icon kind. Small helpers
 * build the shapes from path data, centre and radius, or a box. Coordinates refer to the 24 × 24
 * box, with y growing downwards. The order within a table is the painting order, so later shapes
 * lie on top of earlier ones.
 */
#include "ui/theme/icon_shapes.h"

namespace talvora {
namespace {

IconShape shape(IconShape::Form form, QRectF box, Ink fill, IconStroke stroke) {
    IconShape result;
    result.form = form;
    result.box = box;
    result.fill = fill;
    result.stroke = stroke;
    return result;
}

IconShape path(QStringView data, IconStroke stroke) {
    IconShape path = shape(IconShape::Form::path, {}, Ink::none, stroke);
    // Stores a view and no copy, so the text must outlive the shape; the string literals below
    // last as long as the program.
    path.data = data;
    return path;
}

// Converts centre and radius into the bounding box that IconShape stores: 12, 12, 9.5 becomes a
// box at 2.5, 2.5 with sides of 19.
QRectF circleBox(qreal cx, qreal cy, qreal r) { return {cx - r, cy - r, 2 * r, 2 * r}; }

IconShape ring(qreal cx, qreal cy, qreal r, IconStroke stroke) {
    return shape(IconShape::Form::circle, circleBox(cx, cy, r), Ink::none, stroke);
}

IconShape disc(qreal cx, qreal cy, qreal r, Ink fill) {
    // The empty stroke has width 0, which means no outline.
    return shape(IconShape::Form::circle, circleBox(cx, cy, r), fill, {});
}

IconShape roundedRect(QRectF box, qreal radius, IconStroke stroke) {
    IconShape rect = shape(IconShape::Form::rect, box, Ink::none, stroke);
    rect.cornerRadius = radius;
    return rect;
}

constexpr auto roundCap = Qt::RoundCap;
constexpr auto roundJoin = Qt::RoundJoin;
constexpr auto miterJoin = Qt::MiterJoin;
constexpr auto buttCap = Qt::FlatCap;

// Shared by the open and the crossed-out eye, so both keep the same outline.
constexpr QStringView kEye = u"M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z";

// These tables may be filled at program start, as the helpers are not constexpr. A static object
// in another source file should not call iconShapes() while it is being initialised. The first
// path here is a 7.5 radius arc running clockwise from the right, the second the corner of its
// arrow head.
const IconShape kRefresh[] = {
    path(u"M19.5 12a7.5 7.5 0 1 1-2.2-5.3", {2, roundCap}),
    path(u"M20 3.5v5h-5", {2, roundCap, roundJoin}),
};
const IconShape kMinimize[] = {path(u"M6 17h12", {2, roundCap})};
const IconShape kClose[] = {path(u"M6.5 6.5l11 11M17.5 6.5l-11 11", {2, roundCap})};
const IconShape kBack[] = {path(u"M19 12H5.5M11 6l-6 6 6 6", {2.2, roundCap, roundJoin})};
// The disc comes first; the white bar and dot would vanish beneath it otherwise.
const IconShape kError[] = {
    disc(12, 12, 9.5, Ink::color),
    path(u"M12 7v6.5", {2.2, roundCap, miterJoin, Ink::white}),
    disc(12, 17, 1.3, Ink::white),
};
const IconShape kSettings[] = {
    path(u"M10.3 3h3.4l.5 2.4 1.6.9 2.3-.8 1.7 2.9-1.8 1.6v1.9l1.8 1.6-1.7 2.9-2.3-.8-1.6.9-.5 "
         u"2.4h-3.4l-.5-2.4-1.6-.9-2.3.8-1.7-2.9 1.8-1.6v-1.9L4.2 8.4l1.7-2.9 2.3.8 1.6-.9z",
         {1.7, buttCap, roundJoin}),
    ring(12, 12, 2.8, {1.7}),
};
const IconShape kEyeShapes[] = {path(kEye, {1.8, buttCap, roundJoin}), ring(12, 12, 3, {1.8})};
const IconShape kEyeOff[] = {
    path(kEye, {1.8, buttCap, roundJoin}),
    ring(12, 12, 3, {1.8}),
    path(u"M4 20L20 4", {1.8, roundCap}),
};
const IconShape kChevronRight[] = {path(u"M9.5 6l6 6-6 6", {2, roundCap, roundJoin})};
const IconShape kChevronDown[] = {path(u"M6 9.5l6 6 6-6", {2, roundCap, roundJoin})};
const IconShape kCopy[] = {
    roundedRect(QRectF(8.5, 8.5, 11, 12), 2, {1.8}),
    path(u"M15.5 5.5v-.5a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 5v10A1.5 1.5 0 0 0 6 16.5h.5",
         {1.8, roundCap}),
};
const IconShape kCloud[] = {
    path(u"M7 18.5h10.5a4 4 0 0 0 .6-8 6 6 0 0 0-11.5 1.3A3.4 3.4 0 0 0 7 18.5z",
         {1.8, buttCap, roundJoin}),
};
const IconShape kList[] = {
    disc(5, 6.5, 1.4, Ink::color),
    disc(5, 12, 1.4, Ink::color),
    disc(5, 17.5, 1.4, Ink::color),
    path(u"M9 6.5h11M9 12h11M9 17.5h11", {1.8, roundCap}),
};

}  // namespace

std::span<const IconShape> iconShapes(IconKind kind) {
    // With no default case, compilers can warn about a kind that was not added here. A value
    // outside the enum falls through to the empty span.
    switch (kind) {
        case IconKind::refresh:
            return kRefresh;
        case IconKind::minimize:
            return kMinimize;
        case IconKind::close:
            return kClose;
        case IconKind::back:
            return kBack;
        case IconKind::error:
            return kError;
        case IconKind::settings:
            return kSettings;
        case IconKind::eye:
            return kEyeShapes;
        case IconKind::eyeOff:
            return kEyeOff;
        case IconKind::chevronRight:
            return kChevronRight;
        case IconKind::chevronDown:
            return kChevronDown;
        case IconKind::copy:
            return kCopy;
        case IconKind::cloud:
            return kCloud;
        case IconKind::list:
            return kList;
    }
    return {};
}

}  // namespace talvora
