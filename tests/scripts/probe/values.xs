' NSValues of the four geometry records become new objects of the value classes; an NSValue of
' any other record (edge insets) and the shared NSNull give nil.

Var r As NSRectZVK = ProbeNewValue("rect", "{{1.5, -2}, {3, 4.25}}")
Print r.String
Print Str(r.X) + " " + Str(r.Y) + " " + Str(r.Width) + " " + Str(r.Height)

Var s As NSSizeZVK = ProbeNewValue("size", "{5, 6}")
Print s.String

Var p As NSPointZVK = ProbeNewValue("point", "{-7, 8.5}")
Print p.String

Var g As NSRangeZVK = ProbeNewValue("range", "{9, 10}")
Print g.String
Print Str(g.Location) + " " + Str(g.Length)

' Each conversion makes an object of its own.
Var r2 As NSRectZVK = ProbeNewValue("rect", "{{1.5, -2}, {3, 4.25}}")
Print r2 Is r
Print r2.Equal(r)

Print ProbeNewValue("insets", "{1, 2, 3, 4}") Is Nil
Print ProbeNewValue("null", "") Is Nil
Print ProbeNewValue("no such kind", "") Is Nil
