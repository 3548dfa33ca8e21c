' NSPointZVK and NSSizeZVK: every constructor, property and method, through the script.
Var p As New NSPointZVK(1.5, -2)
Print p.X
Print p.Y
Print p.String
Print p
Var text As String = p
Print text + " by Operator_Convert"
p.X = 10
p.Y = p.Y * 2
Print p
Print New NSPointZVK
Print New NSPointZVK("{3, 4.25}")
Var copy As New NSPointZVK(p.Handle)
Print copy.Equal(p)
Print copy.Equal(NSPointZVK.Zero)
Print NSPointZVK.Zero
Print p.Handle <> Nil
Print NSMakePointZVK(1, 2).Equal(New NSPointZVK(1, 2))

Var s As New NSSizeZVK(3, 4)
Print s.Width * s.Height
s.Width = 7.5
Print s
Var sizeText As String = s
Print sizeText
Print (New NSSizeZVK).Equal(NSSizeZVK.Zero)
Print New NSSizeZVK("{5, 6}").Height
Print New NSSizeZVK(s.Handle).Equal(s)
Print NSMakeSizeZVK(1, 2)
