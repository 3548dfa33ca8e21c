' Colours: &cRRGGBB and &cRRGGBBAA literals, RGB with and without alpha, the components, and
' Print as &hAARRGGBB (the host's Color keeps alpha in the top byte).
Var c As Color = &c10203040
Print c
Print Str(c.Red) + " " + Str(c.Green) + " " + Str(c.Blue) + " " + Str(c.Alpha)
Var opaque As Color = &cFF8000
Print opaque
Print opaque.Alpha
Var d As Color = RGB(255, 128, 0)
Print d
Print d = opaque
Var e As Color = RGB(1, 2, 3, 4)
Print e
Print e = &c01020304
Print e = d
Print Str(&cFFFFFF)
