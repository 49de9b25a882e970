// The graphics module through compiled PascalScript programs: colours and enumerations,
// drawing on bitmaps, pictures and metafiles, and objects the script may not free.
#include "ScriptTestUtil.h"
#include "core/StringList.h"

// Colours reach a script as plain signed integers with red in the low byte, so clRed is 255 and
// clBlue is 255 * 65536 = 16711680. clBtnFace is negative because its top byte is $FF: $FF00000F
// read as signed 32 bits is -16777201.
TEST(ScriptGraphics, ColoursAndEnumerations) {
  // A row holds a program and its emitted values joined by "|". Font styles add up as bits, 1 + 2
  // = 3.
  RunTable({
      {"begin Emit(clRed); Emit(clBlue); Emit(clBtnFace); Emit(clNone); Emit(clDefault); Emit(clMedGray) end.",
       "255|16711680|-16777201|536870911|536870912|10789024"},
      {"begin Emit(fsBold + fsItalic); Emit(psDot); Emit(pmXor); Emit(bsClear); Emit(fpFixed) end.", "3|2|14|1|2"},
  });
}

TEST(ScriptGraphics, DrawingOnBitmaps) {
  // Rectangle draws its edge with the pen and its inside with the brush, hence blue at 0,0 and red
  // at 5,5. Right and bottom bounds are exclusive: stretching to 100 by 50 colours 99,49 but
  // leaves 100,50 white. The white rectangle starts at -1 and ends past the bitmap so that its
  // outline falls outside.
  RunTable({
      {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 10; b.Height := 10; b.Canvas.Brush.Color := clRed;"
       " b.Canvas.Pen.Color := clBlue; b.Canvas.Rectangle(0, 0, 10, 10); Emit(b.Canvas.Pixels[5, 5]);"
       " Emit(b.Canvas.Pixels[0, 0]); b.Canvas.Pixels[5, 5] := clLime; Emit(b.Canvas.Pixels[5, 5]); b.Free end.",
       "255|16711680|65280"},
      // A 2 by 2 bitmap stretched over 100 by 50 pixels.
      {"var a, b: TBitmap; begin a := TBitmap.Create; a.Width := 2; a.Height := 2; a.Canvas.Brush.Color := clRed;"
       " a.Canvas.Pen.Color := clRed; a.Canvas.Rectangle(0, 0, 2, 2); b := TBitmap.Create; b.Width := 120; b.Height := 60;"
       " b.Canvas.Brush.Color := clWhite; b.Canvas.Rectangle(-1, -1, 121, 61); b.Canvas.StretchDraw(0, 0, 100, 50, a);"
       " Emit(b.Canvas.Pixels[99, 49]); Emit(b.Canvas.Pixels[100, 50]); b.Canvas.Draw(110, 0, a);"
       " Emit(b.Canvas.Pixels[111, 1]); Emit(b.Canvas.Pixels[112, 2]); a.Free; b.Free end.",
       "255|16777215|255|16777215"},
      {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 50; b.Height := 20; Emit(b.Canvas.TextWidth('') = 0);"
       " Emit(b.Canvas.TextWidth('WWW') > b.Canvas.TextWidth('W')); Emit(b.Canvas.TextHeight('W') > 0);"
       " b.Canvas.MoveTo(0, 0); b.Canvas.LineTo(10, 0); b.Canvas.Ellipse(0, 0, 10, 10);"
       " b.Canvas.RoundRect(0, 0, 20, 10, 4, 4); b.Canvas.TextOut(0, 0, 'x'); b.Free end.",
       "True|True|True"},
      {"var c: TCanvas; begin c := TCanvas.Create; try c.Rectangle(0, 0, 1, 1) finally c.Free end end.",
       "raised: 画布不允许绘图"},
  });
}

TEST(ScriptGraphics, PicturesMetafilesAndOwnership) {
  // Where a program raises, the row gives the message, then "after" and whatever was emitted
  // before it; the second 0 comes from the finally block. The metafile's canvas is freed before
  // Width is read, since the recorded drawing reaches the metafile only then.
  RunTable({
      {"var p: TPicture; begin p := TPicture.Create; Emit(p.Width); try p.LoadFromFile('x.xyz') finally"
       " Emit(p.Width); p.Free end end.",
       "raised: 未知的图片文件扩展名 (.xyz) after 0|0"},
      {"var g: TGraphic; begin g := TGraphic.Create end.",
       "raised: 无法创建抽象类 TGraphic 的实例"},
      {"var m: TMetafile; c: TMetafileCanvas; begin m := TMetafile.Create; c := TMetafileCanvas.Create(m, 0);"
       " c.Rectangle(0, 0, 40, 30); c.Free; Emit(m.Width > 0); m.Free end.",
       "True"},
      {"var m: TMetafile; begin m := TMetafile.Create; try TMetafileCanvas.Create(m, 5) finally m.Free end end.",
       "raised: 未知的参考设备"},
      // What another object owns is not the script's to free; what it made is.
      {"var b: TBitmap; begin b := TBitmap.Create; try b.Canvas.Free finally b.Free end end.",
       "raised: 不能释放属于其他对象的 TCanvas"},
      {"var b: TBitmap; begin b := TBitmap.Create; try b.Canvas.Font.Free finally b.Free end end.",
       "raised: 不能释放属于其他对象的 TFont"},
      {"var f: TFont; p: TPen; r: TBrush; begin f := TFont.Create; p := TPen.Create; r := TBrush.Create;"
       " f.Size := 12; Emit(f.Size); f.Free; p.Free; r.Free end.",
       "12"},
  });
}
