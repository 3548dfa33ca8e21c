' The global functions of the module QuillGlobalsZVK.
Print NSMakePointZVK(1, 2)
Print NSMakeSizeZVK(3, 4)
Print NSMakeRectZVK(1, 2, 3, 4)
Print NSMakeRangeZVK(5, 6)
Print QuillGlobalsZVK.NSMakeRangeZVK(1, 1)
Print NSStringCompareZVK("apple", "Banana", 0)
Print NSStringCompareZVK("apple", "Banana", 1)
Print NSStringCompareZVK("same", "same", 0)
' The empty string is nil: the message goes to nil, which answers 0; as the argument it is the
' empty string.
Print NSStringCompareZVK("", "abc", 0)
Print NSStringCompareZVK("x".Left(0), "abc", 1)
Print NSStringCompareZVK("abc", "", 0)
Var sorted() As String = NSStringArraySortZVK(Array("pear", "", "apple", "Banana"), 1)
Print Join(sorted, ",")
Print sorted.Count
Var texts() As String
Print NSStringArraySortZVK(texts, 0).Count
NSLogZVK("a line from the script")
NSLogZVK("")
Try
  Var none() As String = NSStringArraySortZVK(Nil, 0)
  Print "no exception"
Catch e As NilObjectException
  Print "NilObjectException: " + e.Message
End Try
