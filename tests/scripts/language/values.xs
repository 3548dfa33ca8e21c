' Literals and Str formatting: each row prints the value as the host's Str shows it.
Print 4
Print -17
Print 4.0
Print 2.5
Print 1 / 3
Print -0.5
Print 1e20
Print 123456789.0
Print 1234567.0
Print 0.0001
Print 0.00001
Print 2.0 ^ 0.5
Print &hFF
Print &b101
Print &o17
Print &hFFFFFFFFFFFFFFFF
Print 9223372036854775807
Print True
Print False
Print "quote "" inside"
Print ""
Print &cFF8000
Print &c00000080
Print Str(3.75) + "|" + Str(10) + "|" + Str(True)
Print Val("12.5abc") + 1
Print Val("&h10")
Print Val("none")
Print CType(3.9, Integer)
Print CType(-3.9, Integer)
Print CType(True, Integer)
Print CDbl("2.25") * 2
Print CStr(7) + "!"
Var big As Int8 = 130
Print big
Var small As UInt8 = -1
Print small
Var single As Single = 0.1
Print single = 0.1
Var i As Integer = 2.99
Print i
