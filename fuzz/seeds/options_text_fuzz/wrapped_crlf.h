/*
	ExpOpt{
sClPostTarget=/bin/sh
sClPostArgs=-c "echo hi"
cS=1
dwBoneLimit=20
sClPostCWD=/tmp
sVcOptPos.eType=12
	}ExpOpt

	History{
something
	}History
*/
// DO NOT EDIT
A32BIT _x_zum[] = {
0x4d,
};
