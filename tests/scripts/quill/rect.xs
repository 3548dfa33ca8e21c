' NSRectZVK: every constructor, property and method, through the script.
Var r As New NSRectZVK(1, 2, 30, 40)
Print Str(r.X) + " " + Str(r.Y) + " " + Str(r.Width) + " " + Str(r.Height)
Print Str(r.MinX) + " " + Str(r.MidX) + " " + Str(r.MaxX)
Print Str(r.MinY) + " " + Str(r.MidY) + " " + Str(r.MaxY)
Print r.String
Var text As String = r
Print text
Print r.Origin
Print r.Size
r.Origin = New NSPointZVK(-1, -2)
r.Size = New NSSizeZVK(3, 4)
Print r
r.X = 5
r.Width = 2
Print r
Print r.IsEmpty
Print NSRectZVK.Zero.IsEmpty
Print (New NSRectZVK).Equal(NSRectZVK.Zero)
Print New NSRectZVK("{{0.4, 0.6}, {1.2, 1.1}}").Integral
Print New NSRectZVK(r.Handle).Equal(r)
Print r.Inset(0.5, 1)
Var other As New NSRectZVK(0, 0, 6, 1)
Print r.Union(other)
Print r.Intersection(other)
Print r.Intersects(other)
Print r.Intersects(New NSRectZVK(100, 100, 1, 1))
Print r.Contains(New NSPointZVK(6, 0))
Print r.Contains(New NSPointZVK(0, 0))
Print r.Contains(New NSRectZVK(5.5, -1, 1, 1))
Print NSMakeRectZVK(1, 2, 3, 4)
