' Identity and the converter services as another part of the family reaches them: the probe
' part finds all seven class methods of NSDictionary with their type encodings; a wrapper put
' into a Dictionary or an array comes back as the same host object through every service; a
' Cocoa object converted twice gives the same wrapper.

Var words() As String = ProbeServices.Split(" ")
For i As Integer = 0 To words.LastIndex Step 2
  Print words(i) + " " + words(i + 1)
Next

Var window As NSWindowZVK = ProbeNewObject("NSWindow")
Var field As NSTextFieldZVK = ProbeNewObject("NSTextField")
Var outsider As New RuntimeException("outside the chain", 1)

' Through a Dictionary, both ways and through the two dictionary services.
Var d As New Dictionary
d.Value("window") = window
d.Value(outsider) = "the outsider as a key"
d.Value("outsider") = outsider
Var back As Dictionary = ProbeRoundTrip(d)
Print Str(back.Value("window") Is window) + " " + Str(back.HasKey(outsider)) + " " + _
    Str(back.Value("outsider") Is outsider)
Var again As Dictionary = ProbeDictionaryRoundTrip(back)
Print Str(again.Value("window") Is window) + " " + Str(again.Value(outsider) = "the outsider as a key")

' A key Cocoa cannot copy (a view) raises in Cocoa, as setObject:forKey: does; the exception
' reaches the script from the part's guard and nothing is left behind.
d.Value(field) = "the field as a key"
Try
  Call ProbeRoundTrip(d)
  Print "not raised"
Catch e As NSExceptionZVK
  Print e.Name + ": " + e.Reason.Left(e.Reason.IndexOf(" sent to"))
End Try

' The same Cocoa object converted twice: one wrapper.
Print Str(ProbeRoundTrip(window) Is window) + " " + Str(ProbeRoundTrip(ProbeRoundTrip(field)) Is field)

' Through an object array with the array services: CreateVariantArray, then FillVariantArray
' into a new host array; nil elements are left out.
Var items() As Variant = Array(window, 7, Nil, "seven", outsider, 2.5, True)
Var copies() As Variant = ProbeArrayRoundTrip(items)
Print copies.Count
Print Str(copies(0) Is window) + " " + Str(copies(3) Is outsider)
Print Str(VarType(copies(1))) + " " + Str(copies(1)) + " " + Str(VarType(copies(2))) + " " + _
    copies(2) + " " + Str(VarType(copies(4))) + " " + Str(VarType(copies(5)))
Var none() As Variant
Print ProbeArrayRoundTrip(none).Count

' Numbers through ZVK_NSNumberToVariant: each to its Cocoa number and back.
Var i32 As Int32 = -5
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var sgl As Single = 0.5
For Each n As Variant In Array(i32, u64, sgl, 2.5, True, 9)
  Var m As Variant = ProbeNumberRoundTrip(n)
  Print Str(VarType(m)) + " " + Str(m = n)
Next
