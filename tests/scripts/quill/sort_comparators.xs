' NSSortDescriptorZVK with comparisons in host code: a subclass's Comparator event and a
' delegate with a tag, and sorting an array of Variants with compareObject.
Class Reverser Inherits NSSortDescriptorZVK
  Event Comparator(obj1 As Variant, obj2 As Variant) As Integer
    Print "Comparator " + Str(obj1) + " " + Str(obj2)
    If obj1 < obj2 Then Return 1
    If obj1 > obj2 Then Return -1
    Return 0
  End Event
End Class

Class Raiser Inherits NSSortDescriptorZVK
  Event Comparator(obj1 As Variant, obj2 As Variant) As Integer
    NSExceptionZVK.RaiseException("NSGenericException", "raised by the comparator", Nil)
    Return 1
  End Event
End Class

Function ByLength(obj1 As Variant, obj2 As Variant, tag As Variant) As Integer
  Print "delegate tag " + Str(tag)
  Var a As String = obj1
  Var b As String = obj2
  If a.Length < b.Length Then Return -1
  If a.Length > b.Length Then Return 1
  Return 0
End Function

Var r As New Reverser("self", True)
Print r.compareObject(1, 2)
Print r.compareObject(3, 3)

' Sorting host Variants with compareObject (an insertion sort).
Var values() As Variant = Array(3, 1, 2)
For i As Integer = 1 To values.LastIndex
  Var j As Integer = i
  While j > 0 And r.compareObject(values(j - 1), values(j)) > 0
    Var t As Variant = values(j)
    values(j) = values(j - 1)
    values(j - 1) = t
    j = j - 1
  Wend
Next
Print Str(values(0)) + Str(values(1)) + Str(values(2))

' A Cocoa exception inside the event is logged; the comparison answers the same.
Var raiser As New Raiser("self", True)
Print raiser.compareObject(1, 2)

Var d As NSSortDescriptorZVK = NSSortDescriptorZVK.sortDescriptorWithKeyComparator("self", True, AddressOf ByLength, "T")
Print d.compareObject("aaa", "b")
Print d.reversedSortDescriptor.compareObject("aaa", "b")
