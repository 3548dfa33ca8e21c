Var dt As New DateTime(0, New TimeZone("GMT"))
dt.Year = 2000
