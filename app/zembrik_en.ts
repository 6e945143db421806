<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>ReadDesign</name>
    <message>
        <source>マイデザイン</source>
        <translation>Standard design</translation>
    </message>
    <message>
        <source>PRO ワンピース 長袖</source>
        <translation>Long-sleeved dress</translation>
    </message>
    <message>
        <source>PRO ワンピース 半袖</source>
        <translation>Short-sleeved dress</translation>
    </message>
    <message>
        <source>PRO ワンピース ノースリーブ</source>
        <translation>Sleeveless dress</translation>
    </message>
    <message>
        <source>PRO シャツ 長袖</source>
        <translation>Long-sleeved shirt</translation>
    </message>
    <message>
        <source>PRO シャツ 半袖</source>
        <translation>Short-sleeved shirt</translation>
    </message>
    <message>
        <source>PRO シャツ ノースリーブ</source>
        <translation>Sleeveless shirt</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>画像にQRコードが見つかりませんでした。</source>
        <translation>No QR code was found in the picture.</translation>
    </message>
    <message>
        <source>QRコードの角の印は見つかりましたが、コードを読み取れませんでした(切れている、折れている、または歪みが大きすぎます)。</source>
        <translation>The corner marks of a QR code were found, but the code couldn&apos;t be read (it is cut off, folded or too distorted).</translation>
    </message>
    <message>
        <source>%1枚組のQRコードのうち %2 枚目を読み取れませんでした。</source>
        <translation>Code %2 of the set of %1 QR codes couldn&apos;t be read.</translation>
    </message>
    <message>
        <source>QRコードを読み取れませんでした。</source>
        <translation>The QR code couldn&apos;t be read.</translation>
    </message>
    <message>
        <source>このQRコードはマイデザインではありません。</source>
        <translation>This QR code isn&apos;t a design.</translation>
    </message>
    <message>
        <source>%1枚組のQRコードのうち %2 枚目がありません。</source>
        <translation>Code %2 of the set of %1 QR codes is missing.</translation>
    </message>
    <message>
        <source>%1枚組のQRコードのうち %2 枚目が重複しています。</source>
        <translation>Code %2 of the set of %1 QR codes appears more than once.</translation>
    </message>
    <message>
        <source>別のデザインのQRコードが混ざっています。</source>
        <translation>QR codes from a different design are mixed in.</translation>
    </message>
    <message>
        <source>複数のデザインが含まれています。一つずつ読み込んでください。</source>
        <translation>The picture holds more than one design. Please read them one at a time.</translation>
    </message>
    <message>
        <source>マイデザインのファイルではありません。</source>
        <translation>This isn&apos;t a design file.</translation>
    </message>
    <message>
        <source>作成したQRコードを読み取って確かめたところ、デザインと一致しませんでした。保存していません。</source>
        <translation>The QR codes were read back to check them and didn&apos;t match the design, so nothing was saved.</translation>
    </message>
    <message>
        <source>QRコードに似た模様が多すぎて、探しきれませんでした。QRコードだけを写した画像を選んでください。</source>
        <translation>The picture has too many patterns that look like QR codes to search them all. Please choose a picture that shows only the QR codes.</translation>
    </message>
    <message>
        <source>
(ほかに %1 件のデザインを読み取りました。)</source>
        <translation>
(%1 other designs were read.)</translation>
    </message>
</context>
<context>
    <name>TDesignReading</name>
    <message>
        <source>QRコードの画像またはデザインのファイルを選択</source>
        <translation>Choose a picture of QR codes or a design file</translation>
    </message>
    <message>
        <source>ファイルを開けませんでした。
%1</source>
        <translation>The file couldn&apos;t be opened.
%1</translation>
    </message>
    <message>
        <source>保存しました: %1 ほか %2 件</source>
        <translation>Saved: %1 and %2 more</translation>
    </message>
</context>
<context>
    <name>TDesignViewScreen</name>
    <message>
        <source>画像を保存 (実寸)</source>
        <translation>Save picture (actual size)</translation>
    </message>
    <message>
        <source>画像を保存 (10倍)</source>
        <translation>Save picture (10× size)</translation>
    </message>
    <message>
        <source>デザインのファイルを保存</source>
        <translation>Save design file</translation>
    </message>
    <message>
        <source>QRコードを作り直す</source>
        <translation>Make QR codes again</translation>
    </message>
    <message>
        <source>タイトル : %1</source>
        <translation>Title: %1</translation>
    </message>
    <message>
        <source>作者 : %1</source>
        <translation>Creator: %1</translation>
    </message>
    <message>
        <source>村 : %1</source>
        <translation>Town: %1</translation>
    </message>
    <message>
        <source>種類 : %1</source>
        <translation>Type: %1</translation>
    </message>
    <message>
        <source>ゲームにない色が含まれています (透明で表示しています)。</source>
        <translation>Contains colours the game doesn&apos;t have (shown as transparent).</translation>
    </message>
    <message>
        <source>画像を作れませんでした。</source>
        <translation>The picture couldn&apos;t be made.</translation>
    </message>
    <message>
        <source>デザインの画像を保存します</source>
        <translation>Save the design&apos;s picture</translation>
    </message>
    <message>
        <source>PNGファイル (*.png)</source>
        <translation>PNG files (*.png)</translation>
    </message>
    <message>
        <source>デザインのファイルを保存します</source>
        <translation>Save the design file</translation>
    </message>
    <message>
        <source>デザインファイル (*.acnl)</source>
        <translation>Design files (*.acnl)</translation>
    </message>
    <message>
        <source>%1 ×%2</source>
        <translation>%1 ×%2</translation>
    </message>
    <message>
        <source>壁画 %1×%2 (%3 枚のデザイン)</source>
        <translation>Mural %1×%2 (%3 designs)</translation>
    </message>
    <message>
        <source>%1 枚のデザイン</source>
        <translation>%1 designs</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1
は既に存在します。
上書きしますか?</source>
        <translation>%1
already exist.
Replace them?</translation>
    </message>
    <message>
        <source>デザインを1ドットずつ編集します</source>
        <translation>Edit the design pixel by pixel</translation>
    </message>
</context>
<context>
    <name>TDialogs</name>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TEditScreen</name>
    <message>
        <source>ペン: 左ボタンで描きます (P)</source>
        <translation>Pen: draw with the left button (P)</translation>
    </message>
    <message>
        <source>直線: ドラッグした2点を結びます (L)</source>
        <translation>Line: joins the two points you drag between (L)</translation>
    </message>
    <message>
        <source>四角: ドラッグした枠の線を描きます (R)</source>
        <translation>Rectangle: draws the outline of the box you drag (R)</translation>
    </message>
    <message>
        <source>塗りつぶした四角: ドラッグした枠を塗ります (B)</source>
        <translation>Filled rectangle: fills the box you drag (B)</translation>
    </message>
    <message>
        <source>塗りつぶし: つながった同じ色を塗ります。パーツの外には出ません (F)</source>
        <translation>Fill: fills the connected pixels of one colour, never beyond the part (F)</translation>
    </message>
    <message>
        <source>スポイト: クリックした所の色を選びます。右ボタンはいつでもスポイトです (I)</source>
        <translation>Picker: chooses the colour you click; the right button always picks (I)</translation>
    </message>
    <message>
        <source>ペンの太さ %1 (%1)</source>
        <translation>Pen size %1 (%1)</translation>
    </message>
    <message>
        <source>グリッドを表示します (オン/オフ) (G)</source>
        <translation>Show the grid (on/off) (G)</translation>
    </message>
    <message>
        <source>選んだパレットの色を、ゲームの159色から変えます。その色のドットも変わります (C, ダブルクリック)</source>
        <translation>Change the chosen palette colour to one of the game&apos;s 159; its pixels change with it (C, double-click)</translation>
    </message>
    <message>
        <source>左右を反転します。PROデザインは最後に描いたパーツだけです (H)</source>
        <translation>Flip left to right; on a PRO design only the part last drawn on (H)</translation>
    </message>
    <message>
        <source>上下を反転します (マイデザインのみ) (V)</source>
        <translation>Flip upside down (standard designs only) (V)</translation>
    </message>
    <message>
        <source>右に90度回転します (マイデザインのみ) (T)</source>
        <translation>Turn a quarter to the right (standard designs only) (T)</translation>
    </message>
    <message>
        <source>元に戻します (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>やり直します (Ctrl+Shift+Z, Ctrl+Y)</source>
        <translation>Redo (Ctrl+Shift+Z, Ctrl+Y)</translation>
    </message>
    <message>
        <source>1ドットずらします。はみ出た所は反対側に出ます (Alt+矢印キー)</source>
        <translation>Shift by one pixel; what leaves one edge comes back at the other (Alt+arrow keys)</translation>
    </message>
    <message>
        <source>パレット: クリックで選び、ダブルクリックで色を変えます。右クリックでデザインから選べます</source>
        <translation>Palette: click to choose a colour, double-click to change it; right-click the design to pick from it</translation>
    </message>
    <message>
        <source>デザインのファイル (*.acnl) を保存します (Ctrl+S)</source>
        <translation>Save the design file (*.acnl) (Ctrl+S)</translation>
    </message>
    <message>
        <source>このデザインのQRコードを作成します</source>
        <translation>Make the QR codes of this design</translation>
    </message>
    <message>
        <source>保存していない編集があります。編集を捨てて戻りますか?</source>
        <translation>You have edits that aren&apos;t saved. Go back and drop them?</translation>
    </message>
    <message numerus="yes">
        <source>QRコード %n 枚のシートを作りました。</source>
        <translation>
            <numerusform>Made a sheet with %n QR code.</numerusform>
            <numerusform>Made a sheet with %n QR codes.</numerusform>
        </translation>
    </message>
    <message>
        <source>デザインのファイルを保存します</source>
        <translation>Save the design file</translation>
    </message>
    <message>
        <source>デザインファイル (*.acnl)</source>
        <translation>Design files (*.acnl)</translation>
    </message>
</context>
<context>
    <name>TFooter</name>
    <message>
        <source>前の画面に戻ります (Esc)</source>
        <translation>Back to the previous screen (Esc)</translation>
    </message>
    <message>
        <source>ZEMBRIK を終了します</source>
        <translation>Quit ZEMBRIK</translation>
    </message>
    <message>
        <source>ウェブページを開けませんでした。
%1</source>
        <translation>The web page couldn&apos;t be opened.
%1</translation>
    </message>
</context>
<context>
    <name>TMainFrm</name>
    <message>
        <source>あなたがミシンで保存したQRコードの画像を指定して下さい。</source>
        <translation>Please choose the QR code picture you saved from the sewing machine.</translation>
    </message>
    <message>
        <source>QRコードの画像・デザインファイル (%1)</source>
        <translation>QR code pictures and design files (%1)</translation>
    </message>
    <message>
        <source>デザインの種類 : %1</source>
        <translation>Design type: %1</translation>
    </message>
    <message>
        <source>減色タイプ : タイプ1</source>
        <translation>Colour method: Type 1</translation>
    </message>
    <message>
        <source>減色タイプ : タイプ2</source>
        <translation>Colour method: Type 2</translation>
    </message>
    <message>
        <source>減色タイプ : タイプ3</source>
        <translation>Colour method: Type 3</translation>
    </message>
    <message>
        <source>減色タイプ : 不明</source>
        <translation>Colour method: Unknown</translation>
    </message>
    <message>
        <source> ディザ</source>
        <translation> + dithering</translation>
    </message>
    <message>
        <source>予期しないエラーが発生しました。</source>
        <translation>Something unexpected went wrong.</translation>
    </message>
    <message>
        <source>メモリーが足りません。小さな画像で試して下さい。</source>
        <translation>There isn&apos;t enough memory. Please try a smaller picture.</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めませんでした。利用者登録のないまま始めます。</source>
        <translation>The settings file couldn&apos;t be read. Starting with no player registered.</translation>
    </message>
    <message>
        <source>設定ファイルの読み込みで問題がありました。読めた登録と設定で始めます。</source>
        <translation>There was a problem reading the settings file. Starting with the registration and settings that could be read.</translation>
    </message>
    <message>
        <source>設定ファイルに保存できませんでした。登録と選んだ設定は、次の起動では元に戻ります。</source>
        <translation>The settings file couldn&apos;t be saved. Your registration and choices will be lost the next time you start.</translation>
    </message>
    <message>
        <source>画像を保存できませんでした。</source>
        <translation>The picture couldn&apos;t be saved.</translation>
    </message>
    <message>
        <source>保存しました: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>保存していないQRコードまたはデザインがあります。保存しないで終了しますか?</source>
        <translation>You have QR codes or a design that you haven&apos;t saved. Quit without saving?</translation>
    </message>
    <message>
        <source>一枚の画像からマイデザインを作成します</source>
        <translation>Make a design from a single picture</translation>
    </message>
    <message>
        <source>まず利用者登録をして下さい (QRコードの画像か名前で)</source>
        <translation>Register first (from a QR code picture or by name)</translation>
    </message>
    <message>
        <source>マイデザインを作るには、先に利用者登録をして下さい。ミシンで保存したQRコードの画像を選ぶか、名前と村の名前を入力します。</source>
        <translation>Register before making a design: choose the QR code picture saved from the sewing machine, or type your name and your town&apos;s name.</translation>
    </message>
    <message>
        <source>QRコードを保存します</source>
        <translation>Save QR codes</translation>
    </message>
    <message>
        <source>デザインの元になったファイルには保存できません。
%1</source>
        <translation>You can&apos;t save over the picture the design was made from.
%1</translation>
    </message>
    <message>
        <source>PNGファイル (*.png)</source>
        <translation>PNG files (*.png)</translation>
    </message>
    <message>
        <source>QRコードを作成できませんでした。</source>
        <translation>The QR codes couldn&apos;t be made.</translation>
    </message>
    <message>
        <source>画像を開けませんでした。
%1</source>
        <translation>The picture couldn&apos;t be opened.
%1</translation>
    </message>
    <message>
        <source>%1 さん / %2 村 で登録しました。</source>
        <translation>Registered as %1 from %2.</translation>
    </message>
    <message>
        <source>登録を
%1 さん / %2 村
から
%3 さん / %4 村
に変えますか?</source>
        <translation>Change the registered player from
%1 from %2
to
%3 from %4?</translation>
    </message>
    <message>
        <source>マイデザイン画像ファイル (%1)</source>
        <translation>Pictures (%1)</translation>
    </message>
    <message>
        <source>3DS画像ファイル (%1)</source>
        <translation>3DS pictures (%1)</translation>
    </message>
    <message>
        <source>すべての画像 (%1)</source>
        <translation>All pictures (%1)</translation>
    </message>
    <message>
        <source>とびだせ動物の森マイデザインを画像から作成します</source>
        <translation>Turn any picture into designs for Animal Crossing: New Leaf</translation>
    </message>
    <message>
        <source>利用者登録</source>
        <translation>Register player</translation>
    </message>
    <message>
        <source>ミシンのQRコードから作成者名を登録します</source>
        <translation>From your sewing machine QR code</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>村</source>
        <translation>Town</translation>
    </message>
    <message>
        <source>名前で登録</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>マイデザインの作成</source>
        <translation>Make a design</translation>
    </message>
    <message>
        <source>型紙を保存</source>
        <translation>Save template</translation>
    </message>
    <message>
        <source>マイデザインの配置がわかる画像を保存します</source>
        <translation>Save a guide showing where each part of a design goes</translation>
    </message>
    <message>
        <source>QRコードを読み込む</source>
        <translation>Read QR codes</translation>
    </message>
    <message>
        <source>QRコードの画像やデザインのファイルを開きます</source>
        <translation>Open a picture of QR codes or a design file</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>デザイン名：</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>ZEMBRIK(ゼンブリク)</source>
        <translation>ZEMBRIK</translation>
    </message>
    <message>
        <source>保存する型紙の服の種類を選んでください</source>
        <translation>Choose the clothing type of the template to save</translation>
    </message>
    <message>
        <source>マイデザイン: 32×32 の一枚のデザインにします</source>
        <translation>Standard design: a single 32×32 design</translation>
    </message>
    <message>
        <source>PRO ワンピース 長袖: 前・後ろ・両袖のデザインにします</source>
        <translation>Long-sleeved dress: front, back and both sleeves</translation>
    </message>
    <message>
        <source>PRO ワンピース 半袖: 前・後ろ・両袖のデザインにします</source>
        <translation>Short-sleeved dress: front, back and both sleeves</translation>
    </message>
    <message>
        <source>PRO ワンピース ノースリーブ: 前と後ろのデザインにします</source>
        <translation>Sleeveless dress: front and back</translation>
    </message>
    <message>
        <source>PRO シャツ 長袖: 前・後ろ・両袖のデザインにします</source>
        <translation>Long-sleeved shirt: front, back and both sleeves</translation>
    </message>
    <message>
        <source>PRO シャツ 半袖: 前・後ろ・両袖のデザインにします</source>
        <translation>Short-sleeved shirt: front, back and both sleeves</translation>
    </message>
    <message>
        <source>PRO シャツ ノースリーブ: 前と後ろのデザインにします</source>
        <translation>Sleeveless shirt: front and back</translation>
    </message>
    <message>
        <source>村の名前を入力して下さい。</source>
        <translation>Please type your town&apos;s name.</translation>
    </message>
    <message>
        <source>名前を入力して下さい。</source>
        <translation>Please type your name.</translation>
    </message>
    <message>
        <source>村の名前は%1文字までです。</source>
        <translation>Your town&apos;s name can be at most %1 characters long.</translation>
    </message>
    <message>
        <source>名前は%1文字までです。</source>
        <translation>Your name can be at most %1 characters long.</translation>
    </message>
    <message>
        <source>村の名前に、ゲームで表示できない文字 (絵文字など) が入っています。</source>
        <translation>Your town&apos;s name contains a character the game can&apos;t display (such as an emoji).</translation>
    </message>
    <message>
        <source>名前に、ゲームで表示できない文字 (絵文字など) が入っています。</source>
        <translation>Your name contains a character the game can&apos;t display (such as an emoji).</translation>
    </message>
    <message>
        <source>村の名前に、ゲームで表示できない文字が入っています。</source>
        <translation>Your town&apos;s name contains a character the game can&apos;t display.</translation>
    </message>
    <message>
        <source>名前に、ゲームで表示できない文字が入っています。</source>
        <translation>Your name contains a character the game can&apos;t display.</translation>
    </message>
    <message>
        <source>%1
は既に存在します。
上書きしますか?</source>
        <translation>%1
already exists.
Replace it?</translation>
    </message>
    <message>
        <source>%1 は既に存在します。
上書きしますか?</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>PNG 形式に変換できませんでした。</source>
        <translation>The picture couldn&apos;t be converted to PNG.</translation>
    </message>
    <message>
        <source>保存先のフォルダーがありません。</source>
        <translation>The folder to save in doesn&apos;t exist.</translation>
    </message>
    <message>
        <source>このフォルダーには書き込めません。</source>
        <translation>You don&apos;t have permission to save in this folder.</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>書き込めませんでした。ディスクの空きと書き込みの権限を確かめて下さい。</source>
        <translation>The file couldn&apos;t be written. Check that there is free disk space and that you may save there.</translation>
    </message>
    <message>
        <source>前</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>後</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>右</source>
        <translation>R</translation>
    </message>
    <message>
        <source>左</source>
        <translation>L</translation>
    </message>
    <message>
        <source>色を変更</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>ペン</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>直線</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>四角</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>塗四角</source>
        <translation>Filled</translation>
    </message>
    <message>
        <source>塗る</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>スポイト</source>
        <translation>Pick</translation>
    </message>
    <message>
        <source>グリッド</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>左右</source>
        <translation>Flip ↔</translation>
    </message>
    <message>
        <source>上下</source>
        <translation>Flip ↕</translation>
    </message>
    <message>
        <source>回転</source>
        <translation>Turn</translation>
    </message>
    <message>
        <source>戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直し</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>このデザインは編集できません。</source>
        <translation>This design can&apos;t be edited.</translation>
    </message>
</context>
<context>
    <name>TMakeScreen</name>
    <message>
        <source>横 </source>
        <translation>Across </translation>
    </message>
    <message>
        <source>縦 </source>
        <translation>Down </translation>
    </message>
    <message>
        <source>減色タイプ1: 画像に多く使われている色を選びます。広い面の色がそのまま残ります</source>
        <translation>Type 1: picks the colours used most in the picture, so large areas keep their colour</translation>
    </message>
    <message>
        <source>減色タイプ2: 色の範囲を分けて選びます。少ない色や細かい部分も残ります</source>
        <translation>Type 2: splits the picture&apos;s range of colours, so rare colours and fine details survive</translation>
    </message>
    <message>
        <source>減色タイプ3: 見た目の色の違いが最も小さくなる15色を選びます</source>
        <translation>Type 3: picks the 15 colours that look closest to the picture</translation>
    </message>
    <message>
        <source>ディザ: 色の誤差を周りに散らして、なめらかな色の変化に見せます (オン/オフ)</source>
        <translation>Dithering: spreads colour errors to neighbouring pixels so gradients look smooth (on/off)</translation>
    </message>
    <message>
        <source>切り抜き枠: 画像全体 / デザインの縦横比の枠を切り替えます (枠のダブルクリックでも)。枠はドラッグか矢印キー (Shift で10倍) で動かし、角か Alt+矢印キーで大きさを変えます</source>
        <translation>Crop frame: switch between the whole picture and a frame in the design&apos;s proportions (or double-click the frame). Move the frame by dragging it or with the arrow keys (Shift: ten times as far); resize it by its corners or with Alt+arrow keys</translation>
    </message>
    <message>
        <source>デザインを実際の大きさでも表示します (オン/オフ)</source>
        <translation>Also show the design at its actual size (on/off)</translation>
    </message>
    <message>
        <source>QRコードを作成します (デザイン名の欄で Enter)</source>
        <translation>Make the QR codes (or press Enter in the title box)</translation>
    </message>
    <message>
        <source>壁画: 横に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです</source>
        <translation>Mural: number of designs across (1–8). 1×1 is an ordinary single design</translation>
    </message>
    <message>
        <source>壁画: 縦に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです</source>
        <translation>Mural: number of designs down (1–8). 1×1 is an ordinary single design</translation>
    </message>
    <message>
        <source>ファイル名 : %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>前</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>後</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>右</source>
        <translation>R</translation>
    </message>
    <message>
        <source>左</source>
        <translation>L</translation>
    </message>
    <message>
        <source>タイル %1</source>
        <translation>Tile %1</translation>
    </message>
    <message>
        <source>画像を読み込んでいます…</source>
        <translation>Loading the picture…</translation>
    </message>
    <message>
        <source>画像を読み込んでいます…「%1」</source>
        <translation>Loading &quot;%1&quot;…</translation>
    </message>
    <message numerus="yes">
        <source>QRコード %n 枚のシートを作りました。</source>
        <translation>
            <numerusform>Made a sheet with %n QR code.</numerusform>
            <numerusform>Made a sheet with %n QR codes.</numerusform>
        </translation>
    </message>
    <message>
        <source>壁画 %1×%2: QRコード %3 枚のシートを作りました。</source>
        <translation>Mural %1×%2: made a sheet of %3 QR codes.</translation>
    </message>
    <message>
        <source> (%1 ページ)</source>
        <translation> (%1 pages)</translation>
    </message>
    <message>
        <source>マイデザインの画像を選択</source>
        <translation>Choose a picture for your design</translation>
    </message>
    <message>
        <source>デザインを1ドットずつ編集します (Ctrl+E)</source>
        <translation>Edit the design pixel by pixel (Ctrl+E)</translation>
    </message>
    <message>
        <source>ドット絵なので、1ドットずつそのまま取り込みました (減色タイプとディザは使いません)</source>
        <translation>This is pixel art, so it was taken pixel for pixel (the colour method and dithering are not used)</translation>
    </message>
</context>
<context>
    <name>TMenuScreen</name>
    <message>
        <source>利用者登録: ミシンで保存したQRコードの画像から、作成者の名前と村を登録します</source>
        <translation>Register player: read your name and town from a QR code picture saved from the sewing machine</translation>
    </message>
    <message>
        <source>マイデザインの作成: 元にする画像を開きます (Ctrl+O)</source>
        <translation>Make a design: open the picture to start from (Ctrl+O)</translation>
    </message>
    <message>
        <source>型紙を保存: 服の種類を選んで型紙の画像を保存します</source>
        <translation>Save template: choose a clothing type and save its template picture</translation>
    </message>
    <message>
        <source>QRコードを読み込む: QRコードの画像やデザインのファイル (*.acnl, *.bin) を開きます</source>
        <translation>Read QR codes: open a picture of QR codes or a design file (*.acnl, *.bin)</translation>
    </message>
    <message>
        <source>3DSがなくても: あなたの名前と村の名前 (それぞれ%1文字まで) で登録します</source>
        <translation>No 3DS? Register with your name and your town&apos;s name (up to %1 characters each)</translation>
    </message>
    <message>
        <source>ミシン利用者: だれか さん / どこかの 村</source>
        <translation>No player registered yet</translation>
    </message>
    <message>
        <source>ミシン利用者: %1 さん / %2 村</source>
        <translation>Player: %1 from %2</translation>
    </message>
    <message>
        <source>%1 さん / %2 村 で登録しています。</source>
        <translation>Already registered as %1 from %2.</translation>
    </message>
    <message>
        <source>3DSで保存したあなたのQRコードの画像</source>
        <translation>Your QR code picture saved on the 3DS</translation>
    </message>
</context>
<context>
    <name>TPictureText</name>
    <message>
        <source>「%1」はファイルではないか、見つかりません。</source>
        <translation>&quot;%1&quot; isn&apos;t a file or can&apos;t be found.</translation>
    </message>
    <message>
        <source>「%1」を読む権限がありません。</source>
        <translation>You don&apos;t have permission to read &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>「%1」を読み込めませんでした。</source>
        <translation>&quot;%1&quot; couldn&apos;t be read.</translation>
    </message>
    <message>
        <source>「%1」は JPEG、PNG、BMP のどの画像でもありません。</source>
        <translation>&quot;%1&quot; isn&apos;t a JPEG, PNG or BMP picture.</translation>
    </message>
    <message>
        <source>「%1」は大きすぎます（%2 × %3 ピクセル）。使える画像は %4 メガピクセル、一辺 %5 ピクセルまでです。</source>
        <translation>&quot;%1&quot; is too large (%2 × %3 pixels). Pictures can have up to %4 megapixels and %5 pixels on each side.</translation>
    </message>
    <message>
        <source>「%1」はスキャンが %2 を超える JPEG で、読み込むと時間がかかりすぎます。</source>
        <translation>&quot;%1&quot; is a JPEG with more than %2 scans and would take too long to load.</translation>
    </message>
    <message>
        <source>「%1」（%2 × %3 ピクセル）は読み込むのに %4 MB のメモリーが必要で、上限の %5 MB を超えます。</source>
        <translation>&quot;%1&quot; (%2 × %3 pixels) would need %4 MB of memory to load, more than the limit of %5 MB.</translation>
    </message>
    <message>
        <source>「%1」は画像のデータが途中で切れています。</source>
        <translation>&quot;%1&quot; is cut off partway through.</translation>
    </message>
    <message>
        <source>「%1」は画像のデータが壊れています。</source>
        <translation>&quot;%1&quot; is damaged.</translation>
    </message>
    <message>
        <source>「%1」は大きすぎてメモリーに読み込めません。</source>
        <translation>&quot;%1&quot; is too large to load into memory.</translation>
    </message>
</context>
<context>
    <name>TResultScreen</name>
    <message>
        <source>QRコードを1枚ずつ大きく表示します。矢印キーかクリックで次へ (スペース、Esc で戻る)</source>
        <translation>Show the QR codes one at a time, as large as possible. Arrow keys or a click for the next one (Space or Esc to go back)</translation>
    </message>
    <message>
        <source>QRコードの画像を保存します (Ctrl+S)</source>
        <translation>Save the QR code picture (Ctrl+S)</translation>
    </message>
    <message>
        <source>保存しました: %1 ほか %2 ページ</source>
        <translation>Saved: %1 and %2 more pages</translation>
    </message>
</context>
<context>
    <name>TTemplateScreen</name>
    <message>
        <source>型紙の画像を保存します (Ctrl+S)</source>
        <translation>Save the template picture (Ctrl+S)</translation>
    </message>
    <message>
        <source>%1 の型紙を保存します</source>
        <translation>Save template: %1</translation>
    </message>
    <message>
        <source>%1 の型紙画像ファイル (*.png)</source>
        <translation>%1 template (*.png)</translation>
    </message>
    <message>
        <source>%1_型紙.png</source>
        <translation>%1 template.png</translation>
    </message>
</context>
<context>
    <name>TemplateSheet</name>
    <message>
        <source>前</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>後</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>右</source>
        <translation>R</translation>
    </message>
    <message>
        <source>左</source>
        <translation>L</translation>
    </message>
</context>
</TS>
