/*
 * Turns SVG path text into a QPainterPath in one left-to-right pass. svgPath runs a PathParser,
 * whose parse loop reads a command letter and then sets of arguments, handing each complete set to
 * apply. That draws it and updates the pen state on which relative, smooth and closing commands
 * depend. The first error stops the pass, and whatever had been drawn by then is dropped.
 */
#include "ui/theme/svg_path.h"

#include <array>
#include <cmath>
#include <numbers>

namespace talvora {
namespace {

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// How many values one set of arguments of a command takes (0 for z, -1 for no command).
int argumentCount(QChar command) {
    switch (command.toUpper().unicode()) {
        case u'Z':
            return 0;
        case u'H':
        case u'V':
            return 1;
        case u'M':
        case u'L':
        case u'T':
            return 2;
        case u'S':
        case u'Q':
            return 4;
        case u'C':
            return 6;
        case u'A':
            return 7;
        default:
            return -1;
    }
}

QPointF pointOnEllipse(QPointF centre, double rx, double ry, double cosPhi, double sinPhi,
                       double t) {
    return {centre.x() + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
            centre.y() + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi};
}

// The derivative of pointOnEllipse by t, so it points towards growing t and its length carries the
// radii.
QPointF tangentOfEllipse(double rx, double ry, double cosPhi, double sinPhi, double t) {
    return {-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
            -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi};
}

// An elliptical arc in endpoint form, converted to its centre form and drawn as cubic curves of
// at most a quarter turn each.
void addArc(QPainterPath& path, QPointF from, double rx, double ry, double angleDegrees,
            bool largeArc, bool sweep, QPointF to) {
    // Equal end points would leave x1 and y1 at zero, and with them the denominator below.
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = angleDegrees * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned by -phi into the ellipse's own axes; about the chord's middle, the
    // end points are then (x1, y1) and (-x1, -y1).
    const double halfDx = (from.x() - to.x()) / 2;
    const double halfDy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * halfDx + sinPhi * halfDy;
    const double y1 = -sinPhi * halfDx + cosPhi * halfDy;

    // Radii too small to reach the end point grow just enough to do so.
    const double reach = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // With both radii 5 and end points 20 apart, reach is 100 / 25 = 4 and the radii double to 10,
    // which puts the centre in the chord's middle.
    if (reach > 1) {
        rx *= std::sqrt(reach);
        ry *= std::sqrt(reach);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After that growth the numerator should be zero, but rounding can leave it slightly negative,
    // hence the clamp before the square root.
    double factor = std::sqrt(std::max(0.0, (rx2 * ry2 - denominator) / denominator));
    // Two ellipses pass through both points and the sign picks one. From (10, 0) to (0, 10) with
    // radii 10 the factor is 1 in size: sweep alone gives the centre (0, 0), both flags give (10,
    // 10).
    if (largeArc == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const QPointF centre(cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2,
                         sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2);

    const double ux = (x1 - cx1) / rx;
    const double uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx;
    const double vy = (-y1 - cy1) / ry;
    const double start = std::atan2(uy, ux);
    // The signed angle from start to end, between -pi and pi; the next two lines send it the other
    // way round when its sign disagrees with sweep. In the example above with both flags, -pi/2
    // becomes 3pi/2.
    double extent = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && extent > 0) extent -= 2 * std::numbers::pi;
    if (sweep && extent < 0) extent += 2 * std::numbers::pi;

    // The small allowance keeps a quarter turn that rounding made slightly too long from being
    // split; 3pi/2 gives three segments.
    const int segments =
        std::max(1, int(std::ceil(std::abs(extent) / (std::numbers::pi / 2) - 1e-9)));
    const double step = extent / segments;
    // Handle length for a cubic covering step radians, about 0.5523 for a quarter turn. A negative
    // step makes it negative, which turns the tangents to the direction of travel.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    QPointF p0 = from;
    for (int i = 0; i < segments; ++i) {
        const double t0 = start + step * i;
        const double t1 = t0 + step;
        // The last curve ends on the given point itself, so rounding cannot leave a gap before the
        // next command.
        const QPointF p3 =
            i + 1 == segments ? to : pointOnEllipse(centre, rx, ry, cosPhi, sinPhi, t1);
        path.cubicTo(p0 + handle * tangentOfEllipse(rx, ry, cosPhi, sinPhi, t0),
                     p3 - handle * tangentOfEllipse(rx, ry, cosPhi, sinPhi, t1), p3);
        p0 = p3;
    }
}

class PathParser {
public:
    explicit PathParser(QStringView data) : _data(data) {}

    bool parse() {
        skipSpace();
        if (atEnd()) return true;
        if (peek() != u'M' && peek() != u'm')
            return fail(QStringLiteral("does not begin with a moveto"));
        while (true) {
            skipSpace();
            if (atEnd()) return true;
            const QChar command = peek();
            const int count = argumentCount(command);
            if (count < 0)
                return fail(QStringLiteral("expected a command, found '%1'").arg(command));
            ++_pos;
            if (count == 0) {
                closeSubpath();
                continue;
            }
            skipSpace();
            // Sets of arguments repeat until the next command letter; those after a moveto's
            // first are linetos.
            QChar repeated = command;
            // The body runs before the test, so a command that needs arguments fails without at
            // least one set. After M, "0 0 10 0 10 10" is one moveto and two linetos.
            do {
                std::array<double, 7> args{};
                if (!readArguments(repeated, count, args)) return false;
                apply(repeated, args);
                if (repeated == u'M') repeated = u'L';
                if (repeated == u'm') repeated = u'l';
                const qsizetype separatorAt = _pos;
                if (skipSeparator() && !startsNumber()) {
                    _pos = separatorAt;
                    return fail(QStringLiteral("comma without a number after it"));
                }
            } while (startsNumber());
        }
    }

    QPainterPath path() const { return _path; }
    QString error() const { return _error; }

private:
    bool atEnd() const { return _pos >= _data.size(); }
    // The null character past the end matches no digit, sign or letter, so callers can test the
    // result without checking for the end first.
    QChar peek() const { return atEnd() ? QChar() : _data[_pos]; }

    bool fail(const QString& reason) {
        _error = QStringLiteral("%1 at offset %2").arg(reason).arg(_pos);
        return false;
    }

    void skipSpace() {
        while (!atEnd() && isSpace(peek())) ++_pos;
    }

    // A comma-wsp between two values; true when it held a comma.
    bool skipSeparator() {
        skipSpace();
        if (peek() != u',') return false;
        ++_pos;
        skipSpace();
        return true;
    }

    bool startsNumber() const {
        const QChar c = peek();
        return isDigit(c) || c == u'.' || c == u'-' || c == u'+';
    }

    bool readArguments(QChar command, int count, std::array<double, 7>& args) {
        const bool arc = command.toUpper() == u'A';
        for (int i = 0; i < count; ++i) {
            if (i > 0) skipSeparator();
            // A flag is a single character and needs no separator after it: in "A5 5 0 0110 10"
            // the flags are 0 and 1 and the end point is (10, 10).
            const bool ok = arc && (i == 3 || i == 4) ? readFlag(args[i]) : readNumber(args[i]);
            if (!ok) return false;
        }
        return true;
    }

    bool readFlag(double& value) {
        if (peek() != u'0' && peek() != u'1')
            return fail(QStringLiteral("expected an arc flag (0 or 1)"));
        value = peek() == u'1' ? 1 : 0;
        ++_pos;
        return true;
    }

    // sign? (digits ("." digits?)? | "." digits) exponent?
    bool readNumber(double& value) {
        const qsizetype start = _pos;
        auto digits = [this] {
            const qsizetype from = _pos;
            while (isDigit(peek())) ++_pos;
            return _pos > from;
        };
        if (peek() == u'+' || peek() == u'-') ++_pos;
        bool mantissa = digits();
        if (peek() == u'.') {
            ++_pos;
            // digits() comes first so that the fraction is consumed; the other order would skip it
            // for "1.5". Either side of the point may be empty, but not both.
            mantissa = digits() || mantissa;
        }
        if (!mantissa) {
            _pos = start;
            return fail(QStringLiteral("expected a number"));
        }
        if (peek() == u'e' || peek() == u'E') {
            ++_pos;
            if (peek() == u'+' || peek() == u'-') ++_pos;
            if (!digits()) return fail(QStringLiteral("exponent without digits"));
        }
        bool ok = false;
        // The number ends at the first character that cannot extend it, so "10-5" reads as 10 then
        // -5, and "1.5.5" as 1.5 then .5.
        value = _data.sliced(start, _pos - start).toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            _pos = start;
            return fail(QStringLiteral("number out of range"));
        }
        return true;
    }

    // A drawing command may follow a close without a moveto; the new subpath then starts at the
    // pen, which closeSubpath put back at the old start.
    void ensureSubpath() {
        if (_open) return;
        _path.moveTo(_current);
        _open = true;
    }

    void closeSubpath() {
        if (_open) _path.closeSubpath();
        _open = false;
        _current = _start;
        _previous = Previous::none;
    }

    void apply(QChar command, const std::array<double, 7>& a) {
        const bool relative = command.isLower();
        const QPointF origin = relative ? _current : QPointF();
        auto point = [&](int i) { return origin + QPointF(a[i], a[i + 1]); };
        Previous previous = Previous::none;
        switch (command.toUpper().unicode()) {
            case u'M':
                _current = _start = point(0);
                _path.moveTo(_current);
                _open = true;
                break;
            case u'L':
                ensureSubpath();
                _current = point(0);
                _path.lineTo(_current);
                break;
            case u'H':
                ensureSubpath();
                _current.setX(origin.x() + a[0]);
                _path.lineTo(_current);
                break;
            case u'V':
                ensureSubpath();
                _current.setY(origin.y() + a[0]);
                _path.lineTo(_current);
                break;
            case u'C':
            case u'S': {
                ensureSubpath();
                const bool smooth = command.toUpper() == u'S';
                // Mirrors the last control point through the pen so that the curve leaves in the
                // same direction; unless a cubic came just before, the pen itself serves.
                const QPointF reflected =
                    _previous == Previous::cubic ? 2 * _current - _control : _current;
                const QPointF first = smooth ? reflected : point(0);
                _control = point(smooth ? 0 : 2);
                _current = point(smooth ? 2 : 4);
                _path.cubicTo(first, _control, _current);
                previous = Previous::cubic;
                break;
            }
            case u'Q':
            case u'T': {
                ensureSubpath();
                const bool smooth = command.toUpper() == u'T';
                const QPointF reflected =
                    _previous == Previous::quadratic ? 2 * _current - _control : _current;
                // The mirrored point is stored, so a run of t commands keeps reflecting. After "M0
                // 0 Q5 10 10 0", a T gets the control point (15, -10).
                _control = smooth ? reflected : point(0);
                _current = point(smooth ? 0 : 2);
                _path.quadTo(_control, _current);
                previous = Previous::quadratic;
                break;
            }
            case u'A': {
                ensureSubpath();
                const QPointF to = point(5);
                addArc(_path, _current, a[0], a[1], a[2], a[3] != 0, a[4] != 0, to);
                _current = to;
                break;
            }
        }
        _previous = previous;
    }

    enum class Previous { none, cubic, quadratic };

    QStringView _data;
    qsizetype _pos = 0;
    QString _error;
    QPainterPath _path;
    QPointF _current;
    QPointF _start;
    // The last control point, reflected by a following s or t.
    QPointF _control;
    Previous _previous = Previous::none;
    bool _open = false;
};

}  // namespace

QPainterPath svgPath(QStringView data, QString* error) {
    PathParser parser(data);
    const bool ok = parser.parse();
    if (error) *error = parser.error();
    if (!ok) return {};
    QPainterPath path = parser.path();
    // SVG fills by the nonzero rule by default, while a new QPainterPath uses odd-even.
    path.setFillRule(Qt::WindingFill);
    return path;
}

}  // namespace talvora
