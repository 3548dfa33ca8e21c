' NSRangeZVK and NSEdgeInsetsZVK: every constructor, property and method, through the script.
Var r As New NSRangeZVK(2, 3)
Print Str(r.Location) + " " + Str(r.Length) + " " + Str(r.MaxRange)
Print r
Var text As String = r
Print text
Var other As New NSRangeZVK(4, 10)
Print r.Union(other)
Print r.Intersection(other)
Print r.Intersection(New NSRangeZVK(20, 1))
Print r.LocationInRange(2)
Print r.LocationInRange(4)
Print r.LocationInRange(5)
r.Location = 7
r.Length = 1
Print r.String
Print (New NSRangeZVK).Equal(NSMakeRangeZVK(0, 0))
Print New NSRangeZVK("{9, 8}").Length
Print New NSRangeZVK(r.Handle).Equal(r)
' UInt32 parameters: -1 wraps to 4294967295.
Print NSMakeRangeZVK(-1, 0).Location

Var e As New NSEdgeInsetsZVK(1, 2, 3, 4)
Print Str(e.Top) + " " + Str(e.Left) + " " + Str(e.Bottom) + " " + Str(e.Right)
e.Right = 8
Print e.Right
Print e.Equal(New NSEdgeInsetsZVK(1, 2, 3, 8))
Print e.Equal(New NSEdgeInsetsZVK)
Print New NSEdgeInsetsZVK(e.Handle).Equal(e)
