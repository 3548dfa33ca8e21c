' NSSortDescriptorZVK: the makers, what a descriptor reports, comparisons and reversal.
Var d As NSSortDescriptorZVK = NSSortDescriptorZVK.sortDescriptorWithKey("self", True)
Print d.key + " " + Str(d.ascending) + " " + d.selector
Print d.compareObject(1, 2)
Print d.compareObject(2, 1)
Print d.compareObject(2, 2)
Var r As NSSortDescriptorZVK = d.reversedSortDescriptor
Print r.key + " " + Str(r.ascending) + " " + Str(r.compareObject(1, 2))

Print NSSortDescriptorZVK.sortDescriptorWithKeyWithLocalizedCaseInsensitiveCompare("name", False).selector
Print NSSortDescriptorZVK.sortDescriptorWithKeyWithCaseInsensitiveCompare("name", True).selector
Print NSSortDescriptorZVK.sortDescriptorWithKeyWithLocalizedCompare("name", True).selector
Print NSSortDescriptorZVK.sortDescriptorWithKeyWithCompare("name", True).selector
Print NSSortDescriptorZVK.sortDescriptorWithKeyWithSelector("name", True, "compare:").selector

' Options 1, case-insensitive: "A" before "b".
Var o As NSSortDescriptorZVK = NSSortDescriptorZVK.sortDescriptorWithKeyWithCompare("self", True, 1)
Print o.compareObject("b", "A")
Print o.compareObject("abc", "ABC")

' Constructors, once each.
Var c As New NSSortDescriptorZVK("length", False)
Print c.key + " " + Str(c.ascending) + " " + Str(c.compareObject("aa", "b"))
Var s As New NSSortDescriptorZVK("self", True, "caseInsensitiveCompare:")
Print s.selector + " " + Str(s.compareObject("B", "a"))
Try
  c.Constructor("other", True)
Catch e As UnsupportedOperationException
  Print e.Message
End Try
Print c.key

' What Cocoa refuses becomes an NSExceptionZVK.
Try
  Call d.compareObject(1, Nil)
Catch e As NSExceptionZVK
  Print e.Name
End Try
Var missing As NSSortDescriptorZVK = NSSortDescriptorZVK.sortDescriptorWithKeyWithSelector("self", True, "noSuchComparison:")
Print missing.selector
Try
  Call missing.compareObject(1, 2)
Catch e As NSExceptionZVK
  Print e.Name
End Try
